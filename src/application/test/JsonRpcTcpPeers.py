#!/usr/bin/python3
"""Peers of the running program's JSON-RPC port that also use its web
server; each mode prints JSON."""

import json
import socket
import sys
import time
import urllib.request

# The shared client is imported from the source folder: leave it clean.
sys.dont_write_bytecode = True
from JsonRpcTcpClient import HOST, read_for, request, texts

KINDS = ["GUI", "System", "Player", "Playlist", "AudioLibrary", "VideoLibrary", "Application",
         "Input", "PVR", "Other"]


def post(http_port, body):
    """One request over HTTP; its answer."""
    call = urllib.request.Request("http://%s:%d/jsonrpc" % (HOST, http_port), data=body.encode(),
                                  headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(call, timeout=30) as answer:
        return json.loads(answer.read())


def methods(values):
    return [v.get("method") for v in values if isinstance(v, dict) and "id" not in v]


def notified(port, http_port, film):
    """A plain client, a WebSocket client and a plain client with every flag
    off; what each hears of a NotifyAll posted over HTTP and of the film
    started over HTTP."""
    import websocket

    plain = socket.create_connection((HOST, port), timeout=5)
    silent = socket.create_connection((HOST, port), timeout=5)
    ws = websocket.create_connection("ws://%s:%d/jsonrpc" % (HOST, port), timeout=5)
    silent.sendall(request("JSONRPC.SetConfiguration",
                           {"notifications": {k: False for k in KINDS}}).encode())
    configured = texts(read_for(silent, 1.0))
    heard = {"plain": [], "ws": [], "silent": []}
    pending = {"plain": b"", "silent": b""}
    decoder = json.JSONDecoder()

    def take(name, sock, seconds):
        """The whole texts read so far; a text cut short waits for its rest."""
        pending[name] += read_for(sock, seconds)
        text = pending[name].decode("utf-8", "replace").lstrip()
        while text:
            try:
                value, at = decoder.raw_decode(text)
            except ValueError:
                break
            heard[name].append(value)
            text = text[at:].lstrip()
        pending[name] = text.encode()

    def listen(seconds, until=None):
        end = time.time() + seconds
        while time.time() < end:
            take("plain", plain, 0.2)
            take("silent", silent, 0.05)
            ws.settimeout(0.2)
            try:
                heard["ws"].append(json.loads(ws.recv()))
            except websocket.WebSocketTimeoutException:
                pass
            if until and all(until in methods(heard[k]) for k in ("plain", "ws")):
                return

    notify = post(http_port, request("JSONRPC.NotifyAll", {"sender": "http", "message": "hello",
                                                           "data": {"n": 1}}))
    listen(10, "Other.hello")
    hello = {k: [v for v in heard[k] if v.get("method") == "Other.hello"] for k in heard}
    opened = post(http_port, request("Player.Open", {"item": {"file": film}}, 2))
    listen(40, "Player.OnPlay")
    listen(0.5)
    print(json.dumps({"configured": configured, "notify": notify, "hello": hello,
                      "opened": opened, "heard": {k: methods(heard[k]) for k in heard}}))


def wshold(port, seconds, ready):
    """A WebSocket client that stays, the file ready made once it is one;
    the texts it got and the close status."""
    import websocket

    ws = websocket.create_connection("ws://%s:%d/jsonrpc" % (HOST, port), timeout=5)
    open(ready, "w").close()
    got, status, end = [], None, time.time() + float(seconds)
    ws.settimeout(0.5)
    while time.time() < end and status is None:
        try:
            opcode, frame = ws.recv_data_frame(True)
        except websocket.WebSocketTimeoutException:
            continue
        except (websocket.WebSocketConnectionClosedException, OSError):
            break
        if opcode == websocket.ABNF.OPCODE_CLOSE:
            status = int.from_bytes(frame.data[:2], "big")
        elif opcode == websocket.ABNF.OPCODE_TEXT:
            got.append(json.loads(frame.data))
    print(json.dumps({"texts": methods(got), "close": status}))


def main():
    mode, port = sys.argv[1], int(sys.argv[2])
    if mode == "notified":
        notified(port, int(sys.argv[3]), sys.argv[4])
    elif mode == "wshold":
        wshold(port, sys.argv[3], sys.argv[4])


if __name__ == "__main__":
    main()
