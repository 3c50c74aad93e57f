#!/usr/bin/env python3
"""Serves the browser build (build-web/dist/) on 127.0.0.1 at a free port
and prints its address; Ctrl-C stops it.

Usage: serve_web.py DIR [--port N] [--log FILE]
"""

import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
    }

    def end_headers(self):
        # A reload asks again, so that a new build is seen at once; the
        # service worker keeps the copy for offline play.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass

    def log_request(self, code="-", size="-"):
        # --log: each answer's status and path, for tools/bench.py to count
        # what a visit downloaded.
        if self.server.request_log:
            with open(self.server.request_log, "a", encoding="utf-8") as log:
                log.write(f"{code} {self.path}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("directory")
    parser.add_argument("--port", type=int, default=0, help="0 (the default) picks a free one")
    parser.add_argument("--log", help="appends each answer's status and path to this file")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.directory)
    with http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler) as server:
        server.request_log = args.log
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
