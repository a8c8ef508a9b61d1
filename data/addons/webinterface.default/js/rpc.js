// JSON-RPC over HTTP POST to the program's /jsonrpc. The browser's own Basic
// authentication supplies the credentials: a 401 here means the browser has
// none that the server takes.
"use strict";

var Rpc = (function () {
  // A failure says what kind it is, so that the page can tell a lost
  // connection from a refused password or a refused call.
  function RpcError(kind, message, status) {
    this.kind = kind; // "network", "auth", "http" or "rpc"
    this.message = message;
    this.status = status || 0;
  }

  var nextId = 1;

  async function post(body, timeoutMs) {
    var abort = new AbortController();
    var timer = setTimeout(function () { abort.abort(); }, timeoutMs || 10000);
    var response;
    try {
      response = await fetch("/jsonrpc", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(body),
        credentials: "same-origin",
        cache: "no-store",
        signal: abort.signal
      });
    } catch (e) {
      throw new RpcError("network", "no answer");
    } finally {
      clearTimeout(timer);
    }
    if (response.status === 401)
      throw new RpcError("auth", "wrong user name or password", 401);
    if (!response.ok)
      throw new RpcError("http", "HTTP error " + response.status, response.status);
    try {
      return await response.json();
    } catch (e) {
      throw new RpcError("http", "an answer that is not JSON", response.status);
    }
  }

  function request(method, params) {
    var body = { jsonrpc: "2.0", method: method, id: nextId++ };
    if (params !== undefined)
      body.params = params;
    return body;
  }

  function unwrap(answer) {
    if (!answer || typeof answer !== "object")
      throw new RpcError("rpc", "an empty answer");
    if (answer.error)
      throw new RpcError("rpc", answer.error.message || "an error", answer.error.code);
    return answer.result;
  }

  // One call; its result, or an RpcError.
  async function call(method, params, timeoutMs) {
    return unwrap(await post(request(method, params), timeoutMs));
  }

  // Several calls in one request: one entry per call, each a result or the
  // RpcError of that call. Only the transport's failure rejects.
  async function batch(calls, timeoutMs) {
    var bodies = calls.map(function (c) { return request(c[0], c[1]); });
    var answers = await post(bodies, timeoutMs);
    if (!Array.isArray(answers))
      throw new RpcError("rpc", "an answer that is not a list");
    return bodies.map(function (body) {
      var answer = answers.find(function (a) { return a && a.id === body.id; });
      try {
        return unwrap(answer);
      } catch (e) {
        return e;
      }
    });
  }

  return { call: call, batch: batch, RpcError: RpcError };
})();
