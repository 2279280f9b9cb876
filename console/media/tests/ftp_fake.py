#!/usr/bin/env python3
"""A Robe DS server's FTP side as the console uses it: anonymous, read-only, the folder given
serving as its root, on 127.0.0.1:21. Usage: ftp_fake.py ROOT READY_FILE."""
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, ready = sys.argv[1], sys.argv[2]
logging.basicConfig(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_anonymous(root)
handler = FTPHandler
handler.authorizer = authorizer
server = FTPServer(('127.0.0.1', 21), handler)
open(ready, 'w').close()
server.serve_forever()
