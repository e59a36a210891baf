"""A device that answers each path with one status, for the file cache's tests. Prints its port first."""
import http.server
import sys

ANSWERS = {
    "/ok-noetag.xml": (200, b"<x/>"),
    "/nocontent.xml": (204, None),
    "/bad.xml": (400, b"bad"),
    "/denied.xml": (401, b"denied"),
    "/error.xml": (500, b"error"),
    "/empty.xml": (200, b""),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        status, body = ANSWERS.get(self.path, (404, b"missing"))
        self.send_response(status)
        if body is not None:
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
