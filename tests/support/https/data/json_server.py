# A small HTTPS server for the client tests: prints its port, then answers
# POST /echo with what it received, /fail with 500, /big with a long reply.
import http.server
import json
import ssl
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        if self.path.endswith("/fail"):
            self.reply(500, "boom")
        elif self.path.endswith("/big"):
            self.reply(200, "\u00e4\u20ac" * 3000)
        else:
            self.reply(200, json.dumps({
                "path": self.path,
                "body": body,
                "type": self.headers.get("Content-Type", ""),
                "session": self.headers.get("X-Session-Id", ""),
                "token": self.headers.get("X-Session-Token", ""),
            }))

    def reply(self, status, text):
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
