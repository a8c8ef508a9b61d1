#!/usr/bin/python3
# An FTP server that sends two lines of a listing and then reports that the
# listing broke off ("451" in place of "226"). With the argument "odd" it
# sends a whole listing of awkward lines instead (line feeds alone, a NUL in a
# line, a line longer than a line read takes, no line feed at the end). Serves
# on 127.0.0.1 and a free port, which it prints as "PORT <n>".
import socket
import sys
import threading
import time

ODD = len(sys.argv) > 1 and sys.argv[1] == "odd"

LINES = (b"-rw-r--r--   1 u g 10 Jan  1 2010 first.txt\r\n"
         b"-rw-r--r--   1 u g 20 Jan  1 2010 second.txt\r\n")
ODD_LINES = (b"-rw-r--r--   1 u g 10 Jan  1 2010 unix.txt\n"
             b"-rw-r--r--   1 u g 30 Jan  1 2010 " + b"L" * 1400 + b"\r\n"
             b"-rw-r--r--   1 u g 40 Jan  1 2010 after.txt\r\n"
             b"-rw-r--r--   1 u g 50 Jan  1 2010 nul\0hidden.txt\r\n"
             b"-rw-r--r--   1 u g 60 Jan  1 2010 last.txt")


def session(control):
    data_listener = None
    reader = control.makefile("rb")
    control.sendall(b"220 cut listing\r\n")
    for raw in reader:
        command = raw.decode("latin-1").strip().split(" ")[0].upper()
        if command == "USER":
            control.sendall(b"230 in\r\n")
        elif command == "PWD":
            control.sendall(b"257 \"/\"\r\n")
        elif command in ("CWD", "TYPE"):
            control.sendall(b"200 ok\r\n")
        elif command == "PASV":
            data_listener = socket.socket()
            data_listener.bind(("127.0.0.1", 0))
            data_listener.listen(1)
            port = data_listener.getsockname()[1]
            control.sendall(b"227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n"
                            % (port >> 8, port & 255))
        elif command in ("LIST", "NLST") and data_listener:
            control.sendall(b"150 here it comes\r\n")
            data, _ = data_listener.accept()
            if ODD:
                data.sendall(ODD_LINES)
                data.close()
                control.sendall(b"226 done\r\n")
                continue
            data.sendall(LINES)
            # The client has opened the listing and read the lines by now.
            time.sleep(0.5)
            data.close()
            control.sendall(b"451 the listing broke off\r\n")
        else:
            control.sendall(b"502 no\r\n")
    control.close()


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print("PORT %d" % listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=session, args=(connection,), daemon=True).start()
