# HTTPS server for the session client tests. Prints its port. Answers each
# path from a script file (JSON: path -> list of [status, body], one per
# request, the last one repeated) and appends every request as a JSON line
# (path, body, content type, session headers) to a record file.
import http.server
import json
import sys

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
        status, text = answers[min(n, len(answers) - 1)]
        reply(self, status, text.encode("utf-8"))


serve(Handler, cert, key)
