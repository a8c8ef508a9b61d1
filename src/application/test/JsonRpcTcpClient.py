#!/usr/bin/python3
"""Clients of the JSON-RPC TCP port for the tests; each mode prints JSON."""

import asyncio
import json
import socket
import sys
import time

HOST = "127.0.0.1"


def connect(port, timeout):
    """A connection to the port; the program opens it only after its first
    frame, so a refusal is tried again for a while."""
    end = time.time() + 20
    while True:
        try:
            return socket.create_connection((HOST, port), timeout=timeout)
        except ConnectionRefusedError:
            if time.time() >= end:
                raise
            time.sleep(0.1)


def texts(data):
    """The JSON texts in the bytes, in order."""
    decoder = json.JSONDecoder()
    text = data.decode("utf-8", "replace")
    out, at = [], 0
    while True:
        while at < len(text) and text[at] in " \r\n\t":
            at += 1
        if at >= len(text):
            return out
        value, at = decoder.raw_decode(text, at)
        out.append(value)


def read_for(sock, seconds):
    sock.settimeout(0.2)
    data, end = b"", time.time() + seconds
    while time.time() < end:
        try:
            chunk = sock.recv(65536)
        except socket.timeout:
            continue
        if not chunk:
            break
        data += chunk
    return data


def plain(port, chunks):
    """Sends the chunks apart from each other; the answers that came."""
    sock = connect(port, 5)
    for chunk in chunks:
        sock.sendall(bytes.fromhex(chunk))
        time.sleep(0.3)
    print(json.dumps(texts(read_for(sock, 1.5))))


def request(method, params=None, rid=1):
    body = {"jsonrpc": "2.0", "method": method, "id": rid}
    if params is not None:
        body["params"] = params
    return json.dumps(body)


def notify(port):
    """A posts NotifyAll; what B (plain), C (WebSocket) and D (flags 0) get."""
    import websocket

    a = connect(port, 5)
    b = connect(port, 5)
    d = connect(port, 5)
    c = websocket.create_connection("ws://%s:%d/jsonrpc" % (HOST, port), timeout=5)
    d.sendall(request("JSONRPC.SetConfiguration", {"notifications": {
        k: False for k in ["GUI", "System", "Player", "Playlist", "AudioLibrary",
                           "VideoLibrary", "Application", "Input", "PVR", "Other"]}}).encode())
    configured = texts(read_for(d, 1.0))
    time.sleep(0.3)
    a.sendall(request("JSONRPC.NotifyAll", {"sender": "a", "message": "hello",
                                            "data": {"n": 1}}).encode())
    answer = texts(read_for(a, 1.0))
    got_b = texts(read_for(b, 1.0))
    c.settimeout(1.0)
    got_c = []
    try:
        got_c.append(json.loads(c.recv()))
    except Exception:  # nothing came
        pass
    got_d = texts(read_for(d, 0.5))
    print(json.dumps({"configured": configured, "answer": answer, "b": got_b, "c": got_c,
                      "d": got_d}))


def ws(port):
    """websocket-client: a request, a ping, a close."""
    import websocket

    c = websocket.create_connection("ws://%s:%d/jsonrpc" % (HOST, port), timeout=5,
                                    subprotocols=["chat", "org.pemtar.jsonrpc"])
    result = {"subprotocol": c.getsubprotocol()}
    c.send(request("JSONRPC.Ping"))
    result["answer"] = json.loads(c.recv())
    c.ping(b"xyz")
    opcode, frame = c.recv_data_frame(True)
    result["pong"] = [opcode, frame.data.decode()]
    c.send_close(1000, b"")
    opcode, frame = c.recv_data_frame(True)
    result["close"] = [opcode, int.from_bytes(frame.data[:2], "big")]
    print(json.dumps(result))


def big(port):
    """websockets sends and reads 200 KB messages, checking the framing as it goes."""
    import websockets

    async def run():
        uri = "ws://%s:%d/jsonrpc" % (HOST, port)
        async with websockets.connect(uri, max_size=8 * 1024 * 1024) as c:
            # 200 KB each way: the request in one frame, its notification back.
            await c.send(request("JSONRPC.NotifyAll", {"sender": "big", "message": "data",
                                                       "data": "x" * 200000}))
            first = await c.recv()
            second = json.loads(await c.recv())
            notification = json.loads(first)
            return {"size": len(first), "method": notification["method"],
                    "data": len(notification["params"]["data"]), "answer": second}

    print(json.dumps(asyncio.run(run())))


def raw(port, chunks):
    """Raw bytes to the port; everything it sends back, as text."""
    sock = connect(port, 5)
    for chunk in chunks:
        sock.sendall(bytes.fromhex(chunk))
        time.sleep(0.3)
    print(json.dumps(read_for(sock, 1.5).decode("latin-1")))


def hold(port, seconds):
    """Stays connected; what arrived until the server closed."""
    sock = connect(port, 5)
    print("connected", flush=True)
    data = read_for(sock, float(seconds))
    print(json.dumps(texts(data), separators=(",", ":")))


def post_with_password(web, body):
    """The reply to the request POSTed to the web server's /jsonrpc with its
    password ({"port", "user", "password"}), as a client that proved itself
    asks; empty when none came."""
    import base64
    import urllib.request
    credentials = base64.b64encode(f"{web['user']}:{web['password']}".encode()).decode()
    request = urllib.request.Request(
        f"http://{HOST}:{web['port']}/jsonrpc", data=json.dumps(body).encode(),
        headers={"Content-Type": "application/json", "Authorization": "Basic " + credentials})
    try:
        with urllib.request.urlopen(request, timeout=120) as answer:
            return answer.read().decode("utf-8")
    except OSError:
        return ""


def calls(port, path):
    """Each request of the JSON list in the file, one at a time; the replies."""
    with open(path, encoding="utf-8") as source:
        requests = json.load(source)
    sock = connect(port, 10)
    replies, data = [], b""
    for body in requests:
        # A request may go over the web server with its password instead; a
        # batch is sent as it is.
        web = body.pop("web", None) if isinstance(body, dict) else None
        if web:
            replies.append(post_with_password(web, body))
            continue
        sock.sendall(json.dumps(body).encode())
        end, reply = time.time() + 10, None
        while time.time() < end and reply is None:
            try:
                got = texts(data)
            except ValueError:  # a text cut in the middle
                got = []
            # Notifications (no "id") may come before the reply.
            answers = [text for text in got if not isinstance(text, dict) or "id" in text]
            if answers:
                reply = json.dumps(answers[0], ensure_ascii=False)
                break
            data += sock.recv(65536)
        replies.append(reply if reply is not None else data.decode("utf-8"))
        data = b""
    print(json.dumps(replies))


def session(port, path):
    """The requests of the file on one connection, each answered (and its
    "await" notification heard) before the next goes; the replies by id and
    the notifications that came between."""
    with open(path, encoding="utf-8") as source:
        requests = json.load(source)
    sock = connect(port, 10)
    sock.settimeout(0.2)
    replies, notifications, data = [], [], ""
    decoder = json.JSONDecoder()

    def take():
        nonlocal data
        found = []
        while True:
            data = data.lstrip()
            if not data:
                return found
            try:
                value, at = decoder.raw_decode(data)
            except ValueError:  # a text cut in the middle
                return found
            found.append((value, data[:at]))
            data = data[at:]

    def pump(until, wanted=None):
        nonlocal data
        while time.time() < until:
            try:
                chunk = sock.recv(65536)
            except socket.timeout:
                chunk = b""
            data += chunk.decode("utf-8", "replace")
            # Everything taken is kept: a notification read in the same
            # chunk as the reply is not lost.
            answered = False
            for value, text in take():
                if isinstance(value, dict) and "id" not in value and "method" in value:
                    notifications.append(value)
                elif wanted is not None and not answered:
                    replies.append(text)
                    answered = True
            if answered:
                return True
        return False

    for number, body in enumerate(requests, 1):
        # A request may name a notification to wait for after its reply, and
        # how many of it the session is to have heard ("awaitcount", within
        # "awaitseconds").
        awaited = body.pop("await", None)
        web = body.pop("web", None)
        count = body.pop("awaitcount", 1)
        seconds = body.pop("awaitseconds", 15)
        body["id"] = number
        if web:
            # Answered over the web server; heard here.
            replies.append(post_with_password(web, body))
            pump(time.time() + 0.3)
        else:
            sock.sendall(json.dumps(body).encode())
            if not pump(time.time() + 20, number):
                replies.append("")
        # Within the time the tests give the client.
        end = time.time() + seconds
        while awaited and time.time() < end and \
                [n["method"] for n in notifications].count(awaited) < count:
            pump(min(end, time.time() + 0.5))
    pump(time.time() + 0.3)
    print(json.dumps({"replies": replies, "notifications": notifications}))


def wscalls(port, path):
    """The requests of the file over one WebSocket, each answered before the
    next goes; the replies as session gives them."""
    import websocket

    with open(path, encoding="utf-8") as source:
        requests = json.load(source)
    c = websocket.create_connection("ws://%s:%d/jsonrpc" % (HOST, port), timeout=20)
    replies = []
    for number, body in enumerate(requests, 1):
        body["id"] = number
        c.send(json.dumps(body))
        reply, end = "", time.time() + 20
        while not reply and time.time() < end:
            value = json.loads(c.recv())
            # Notifications come between the replies.
            if not isinstance(value, dict) or "id" in value:
                reply = json.dumps(value, ensure_ascii=False)
        replies.append(reply)
    print(json.dumps({"replies": replies, "notifications": []}))


def zapped(port, display, window, key, channel):
    """Presses the key on the program's window while the screen's centre is
    grabbed at 50 frames a second and Player.GetItem asked every 20 ms.
    Prints, in wall-clock seconds, between which two grabs the centre first
    showed blue ("frame") and between which two times the item first named
    the channel ("item": the sending of the last request answered with
    another, the receipt of the first answered with it)."""
    import re
    import subprocess
    import threading

    grab = subprocess.Popen(
        ["ffmpeg", "-hide_banner", "-nostats", "-copyts", "-f", "x11grab", "-framerate", "50",
         "-video_size", "2x2", "-i", display + "+640,360", "-vf", "format=gbrp,showinfo", "-f",
         "null", "-"],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # A grab's time (when it was taken, in microseconds) and its mean green,
    # blue and red.
    shown = re.compile(rb"pts:(\d+) .*mean:\[(\d+) (\d+) (\d+)\]")
    first = {}

    def frames():
        before = None
        for line in grab.stderr:
            match = shown.search(line)
            if match is None:
                continue
            at = int(match.group(1)) / 1e6
            green, blue, red = (int(match.group(n)) for n in (2, 3, 4))
            first.setdefault("any", at)
            if "frame" in first:
                continue
            if blue > 200 and red < 50 and green < 50:
                first["frame"] = [before if before is not None else at, at]
            else:
                before = at

    threading.Thread(target=frames, daemon=True).start()
    end = time.monotonic() + 20
    while "any" not in first and time.monotonic() < end:
        time.sleep(0.02)
    sock = connect(port, 10)
    sock.settimeout(0.5)
    number, data = 0, b""

    def ask():
        """The item's channel (None without an answer), when it was asked,
        and when it was answered."""
        nonlocal number, data
        number += 1
        asked = time.time()
        sock.sendall(request("Player.GetItem", {"playerid": 1, "properties": ["channel"]},
                             number).encode())
        while True:
            try:
                data += sock.recv(65536)
            except socket.timeout:
                return None, asked, time.time()
            try:
                got = texts(data)
            except ValueError:  # a text cut in the middle
                continue
            replies = [t for t in got if isinstance(t, dict) and t.get("id") == number]
            if replies:
                data = b""
                item = replies[0].get("result", {}).get("item", {})
                return item.get("channel"), asked, time.time()

    environment = {"DISPLAY": display, "PATH": "/usr/bin:/bin"}
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=environment, check=False)
    _, other, _ = ask()
    subprocess.run(["xdotool", "key", key], env=environment, check=False)
    end = time.monotonic() + 5
    while time.monotonic() < end and "item" not in first:
        named, asked, answered = ask()
        if named == channel:
            first["item"] = [other, answered]
        elif named is not None:
            other = asked
        time.sleep(0.02)
    time.sleep(1)
    grab.terminate()
    grab.wait()
    print(json.dumps(first))


def main():
    mode, port = sys.argv[1], int(sys.argv[2])
    if mode == "plain":
        plain(port, sys.argv[3:])
    elif mode == "notify":
        notify(port)
    elif mode == "ws":
        ws(port)
    elif mode == "big":
        big(port)
    elif mode == "raw":
        raw(port, sys.argv[3:])
    elif mode == "calls":
        calls(port, sys.argv[3])
    elif mode == "session":
        session(port, sys.argv[3])
    elif mode == "wscalls":
        wscalls(port, sys.argv[3])
    elif mode == "hold":
        hold(port, sys.argv[3])
    elif mode == "zapped":
        zapped(port, *sys.argv[3:7])


if __name__ == "__main__":
    main()
