#!/usr/bin/python3
# WebDAV answers that nginx does not give, for the WebDAV tests. Serves on
# 127.0.0.1 and a free port, which it prints as "PORT <n>".
import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# Another prefix for the DAV namespace; a property the server lacks in a 404
# propstat of its own; a folder without a display name whose name holds a
# blank.
LISTING = """<?xml version="1.0" encoding="utf-8"?>
<lp1:multistatus xmlns:lp1="DAV:">
 <lp1:response>
  <lp1:href>/prefix/</lp1:href>
  <lp1:propstat>
   <lp1:prop><lp1:resourcetype><lp1:collection/></lp1:resourcetype></lp1:prop>
   <lp1:status>HTTP/1.1 200 OK</lp1:status>
  </lp1:propstat>
 </lp1:response>
 <lp1:response>
  <lp1:href>/prefix/song.mp3</lp1:href>
  <lp1:propstat>
   <lp1:prop>
    <lp1:getcontentlength>9007199254740993</lp1:getcontentlength>
    <lp1:getlastmodified>Sat, 14 Mar 2009 10:20:30 GMT</lp1:getlastmodified>
    <lp1:resourcetype/>
   </lp1:prop>
   <lp1:status>HTTP/1.1 200 OK</lp1:status>
  </lp1:propstat>
 </lp1:response>
 <lp1:response>
  <lp1:href>/prefix/missing-props.bin</lp1:href>
  <lp1:propstat>
   <lp1:prop><lp1:resourcetype/></lp1:prop>
   <lp1:status>HTTP/1.1 200 OK</lp1:status>
  </lp1:propstat>
  <lp1:propstat>
   <lp1:prop>
    <lp1:getcontentlength>77</lp1:getcontentlength>
    <lp1:getlastmodified>Sat, 14 Mar 2009 10:20:30 GMT</lp1:getlastmodified>
   </lp1:prop>
   <lp1:status>HTTP/1.1 404 Not Found</lp1:status>
  </lp1:propstat>
 </lp1:response>
 <lp1:response>
  <lp1:href>/prefix/My%20Folder/</lp1:href>
  <lp1:propstat>
   <lp1:prop>
    <lp1:resourcetype><lp1:collection/></lp1:resourcetype>
    <lp1:creationdate>2010-01-02T03:04:05Z</lp1:creationdate>
   </lp1:prop>
   <lp1:status>HTTP/1.1 200 OK</lp1:status>
  </lp1:propstat>
 </lp1:response>
</lp1:multistatus>
"""

# hrefs naming this server and another one.
HOSTS = """<?xml version="1.0" encoding="utf-8"?>
<multistatus xmlns="DAV:">
 <response><href>/hosts/</href><propstat><prop><resourcetype><collection/></resourcetype></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>http://127.0.0.1:%(port)d/hosts/same.txt</href><propstat><prop><resourcetype/></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>http://elsewhere.invalid/hosts/other.txt</href><propstat><prop><resourcetype/></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>http://127.0.0.1:1/hosts/port.txt</href><propstat><prop><resourcetype/></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
</multistatus>
"""

# hrefs climbing out of the folder or naming it again, plain and encoded.
DOTS = """<?xml version="1.0" encoding="utf-8"?>
<multistatus xmlns="DAV:">
 <response><href>/dots/</href><propstat><prop><resourcetype><collection/></resourcetype></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>/dots/../</href><propstat><prop><resourcetype><collection/></resourcetype></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>/dots/../../</href><propstat><prop><resourcetype><collection/></resourcetype></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>/dots/%2E%2e/etc/</href><propstat><prop><resourcetype><collection/></resourcetype></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>/dots/./</href><propstat><prop><resourcetype><collection/></resourcetype></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <response><href>/dots/..hidden.txt</href><propstat><prop><resourcetype/></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
</multistatus>
"""

# A DELETE whose one member is locked.
LOCKED = """<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:">
 <D:response>
  <D:href>/locked/member.txt</D:href>
  <D:status>HTTP/1.1 423 Locked</D:status>
 </D:response>
</D:multistatus>
"""

# A 207 whose members all succeeded.
FINE = """<?xml version="1.0" encoding="utf-8"?>
<multistatus xmlns="DAV:">
 <response><href>/fine/a</href><status>HTTP/1.1 204 No Content</status></response>
</multistatus>
"""


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    lock = threading.Lock()
    requests = []

    def log_message(self, *args):
        pass

    def answer(self, code, text="", content_type="text/xml; charset=\"utf-8\""):
        body = text.encode()
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        with Handler.lock:
            Handler.requests.append({
                "method": self.command,
                "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body,
            })

    # A multi-status answer that never ends, until the client hangs up.
    def endless(self):
        self.send_response(207)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        chunk = b"<response><href>/endless/x</href></response>\n" * 20000
        try:
            self.wfile.write(b'<?xml version="1.0"?><multistatus xmlns="DAV:">')
            while True:
                self.wfile.write(chunk)
        except OSError:
            pass

    def do_GET(self):
        if self.path == "/requests":
            with Handler.lock:
                self.answer(200, json.dumps(Handler.requests), "application/json")
            return
        self.answer(404)

    def do_PROPFIND(self):
        self.record()
        if self.path.startswith("/prefix"):
            self.answer(207, LISTING)
        elif self.path.startswith("/endless"):
            self.endless()
        elif self.path.startswith("/hosts"):
            self.answer(207, HOSTS % {"port": self.server.server_address[1]})
        elif self.path.startswith("/dots"):
            self.answer(207, DOTS)
        elif self.path.startswith("/broken"):
            self.answer(207, "<multistatus><response>")
        else:
            self.answer(404)

    def do_DELETE(self):
        self.record()
        if self.path.startswith("/locked"):
            self.answer(207, LOCKED)
        elif self.path.startswith("/fine"):
            self.answer(207, FINE)
        else:
            self.answer(404)

    def do_MOVE(self):
        self.record()
        self.answer(201)

    def do_MKCOL(self):
        self.record()
        self.answer(207, LOCKED)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
