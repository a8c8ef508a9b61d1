// Shows the browser's time, so that a page that loaded its script says so.
(function () {
  var clock = document.getElementById("clock");
  function tick() {
    clock.textContent = new Date().toLocaleTimeString();
  }
  tick();
  setInterval(tick, 1000);
})();
