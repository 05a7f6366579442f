# HTTPS file server for the update tests. Prints its port. Serves the files
# of a folder by GET (404 for anything missing) and appends each request's
# path and any Authorization header as a JSON line to a record file.
import http.server
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "https", "data"))
from tls_server import reply, serve  # noqa: E402

cert, key, root, record_file = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(record_file, "a") as f:
            f.write(json.dumps({"path": self.path, "auth": self.headers.get("Authorization")}) + "\n")
        path = os.path.normpath(os.path.join(root, self.path.lstrip("/")))
        if not path.startswith(root) or not os.path.isfile(path):
            reply(self, 404, b"")
            return
        with open(path, "rb") as f:
            reply(self, 200, f.read())


serve(Handler, cert, key)
