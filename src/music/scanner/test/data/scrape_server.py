# The scraper's web site for the tests: files below ROOT, each request
# logged as "METHOD PATH" to LOG before it is answered. Paths below /slow/
# are answered after 4 s, paths below /stall/ never.
import http.server, os, sys, threading, time

root, portfile, logfile = sys.argv[1], sys.argv[2], sys.argv[3]
lock = threading.Lock()

class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)
    def log_message(self, *args):
        pass
    def note(self):
        with lock, open(logfile, 'a') as log:
            log.write('%s %s\n' % (self.command, self.path))
    def hold(self):
        if self.path.startswith('/stall/'):
            time.sleep(3600)
        if self.path.startswith('/slow/'):
            time.sleep(4)
            self.path = self.path[len('/slow'):]
    def do_GET(self):
        self.note()
        self.hold()
        super().do_GET()
    def do_HEAD(self):
        self.note()
        self.hold()
        super().do_HEAD()

server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
open(portfile + '.part', 'w').write(str(server.server_address[1]))
os.rename(portfile + '.part', portfile)
server.serve_forever()
