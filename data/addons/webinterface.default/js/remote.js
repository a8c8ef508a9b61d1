// Asks the program over JSON-RPC for its interface version and shows the
// first favourite's thumbnail through the server's image handler.
(function () {
  function call(method, params, done) {
    var request = new XMLHttpRequest();
    request.open("POST", "/jsonrpc");
    request.setRequestHeader("Content-Type", "application/json");
    request.onload = function () {
      var answer = request.status === 200 ? JSON.parse(request.responseText) : {};
      done(answer.result, answer.error);
    };
    request.onerror = function () {
      done(undefined, { message: "no answer" });
    };
    request.send(JSON.stringify({ jsonrpc: "2.0", method: method, params: params, id: 1 }));
  }

  call("JSONRPC.Version", {}, function (result, error) {
    var text = document.getElementById("version");
    if (!result) {
      text.textContent = "JSON-RPC failed: " + (error ? error.message : "unknown error");
      return;
    }
    var v = result.version;
    text.textContent = "JSON-RPC version " + v.major + "." + v.minor + "." + v.patch;
  });

  call("Favourites.GetFavourites", { properties: ["thumbnail"] }, function (result) {
    var favourites = (result && result.favourites) || [];
    for (var i = 0; i < favourites.length; i++) {
      var art = favourites[i].thumbnail;
      if (!art)
        continue;
      // Plain paths go through the texture cache as image:// addresses.
      if (art.indexOf("image://") !== 0)
        art = "image://" + encodeURIComponent(art) + "/";
      // Unscaled: the server scales only what its texture cache already holds.
      document.getElementById("thumbnail").src = "/image/" + encodeURIComponent(art);
      document.getElementById("thumbnail").alt = favourites[i].title;
      document.getElementById("caption").textContent = favourites[i].title;
      document.getElementById("favourite").hidden = false;
      return;
    }
  });
})();
