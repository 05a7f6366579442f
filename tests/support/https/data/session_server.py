# HTTPS server for the session client tests. Prints its port. Answers each
# path from a script file (JSON: path -> list of [status, body], one per
# request, the last one repeated) and appends every request as a JSON line
# (path, body, content type, session headers) to a record file. An answer
# with a third element, a file name, waits until the test makes that file,
# so that what a timer of the client asks is answered when the test says.
import http.server
import json
import os
import sys
import time

from tls_server import reply, serve

cert, key, script_file, record_file = sys.argv[1:5]
with open(script_file) as f:
    script = json.load(f)
served = {}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        with open(record_file, "a") as f:
            f.write(json.dumps({
                "path": self.path,
                "body": body,
                "type": self.headers.get("Content-Type"),
                "session": self.headers.get("X-Session-Id"),
                "token": self.headers.get("X-Session-Token"),
            }) + "\n")
        answers = script.get(self.path, [[404, "no such path"]])
        n = served.get(self.path, 0)
        served[self.path] = n + 1
        answer = answers[min(n, len(answers) - 1)]
        if len(answer) > 2:
            give_up = time.monotonic() + 300  # ends a broken run, does not time the client
            while not os.path.exists(answer[2]) and time.monotonic() < give_up:
                time.sleep(0.01)
        status, text = answer[0], answer[1]
        reply(self, status, text.encode("utf-8"))


serve(Handler, cert, key)
