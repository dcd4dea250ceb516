"""Serves the built page: python3 host/web/serve.py FOLDER [--host ADDRESS] [--port PORT].

The loopback address by default; `--host 0.0.0.0` lets a phone or tablet on the same network open
it. Prints the address to open. A taken port falls back to a free one.
"""
import argparse
import functools
import http.server
import socket


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        # The page's files change with every build: the browser asks again instead of guessing.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    options = parser.parse_args()
    handler = functools.partial(Handler, directory=options.folder)
    try:
        server = http.server.ThreadingHTTPServer((options.host, options.port), handler)
    except OSError:
        server = http.server.ThreadingHTTPServer((options.host, 0), handler)
    port = server.server_address[1]
    shown = options.host
    if options.host in ("0.0.0.0", ""):
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            probe.connect(("192.0.2.1", 9))  # no packet is sent; this only picks the outgoing address
            shown = probe.getsockname()[0]
        except OSError:
            shown = socket.gethostname()
        finally:
            probe.close()
    print(f"Moonpetal Salon is served at http://{shown}:{port}/  (Ctrl+C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
