# The parts the local HTTPS test servers share: a reply with a length, and
# serving on an ephemeral loopback port with the test's certificate.
import http.server
import ssl


def reply(handler, status, data):
    handler.send_response(status)
    handler.send_header("Content-Length", str(len(data)))
    handler.end_headers()
    handler.wfile.write(data)


def serve(handler_class, cert, key):
    """Prints the port on its first output line, then serves until killed."""
    handler_class.log_message = lambda *args: None
    server = http.server.HTTPServer(("127.0.0.1", 0), handler_class)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()
