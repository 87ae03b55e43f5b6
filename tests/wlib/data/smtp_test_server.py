#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the mailer's tests (aiosmtpd).

Listens on a free port and prints it on the first line of its output. Each
accepted message N (from 1) goes into the folder --out as "N.eml" (the bytes
received, leading dots undoubled) and "N.txt" (lines "key value": from,
rcpt (one per recipient), tls 0/1, login MECHANISM:user). The server ends when
its standard input closes (the test ended) or after --lifetime seconds.

Options: --tls CERT KEY offers STARTTLS; --user U --password P accepts AUTH
with these credentials (PLAIN and LOGIN of aiosmtpd, CRAM-MD5 here);
--auth-in-clear offers AUTH before TLS too; --require-auth refuses mail
without it; --mechanisms limits the mechanisms offered.
"""
import argparse
import asyncio
import base64
import hmac
import logging
import os
import ssl
import sys
import threading
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

MECHANISMS = ("CRAM-MD5", "LOGIN", "PLAIN")


class Handler:
    def __init__(self, args):
        self.args = args
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.args.out, str(self.count))
        with open(base + ".eml", "wb") as out:
            out.write(envelope.original_content)
        lines = ["from " + envelope.mail_from]
        lines += ["rcpt " + rcpt for rcpt in envelope.rcpt_tos]
        lines.append("tls %d" % (session.ssl is not None))
        auth = session.auth_data
        lines.append("login " + (auth.login.decode() if isinstance(auth, LoginPassword) else ""))
        with open(base + ".txt", "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")
        return "250 OK"

    async def auth_CRAM__MD5(self, server, args):
        challenge = b"<1896.697170952@postoffice.example.net>"
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes) or b" " not in answer:
            return AuthResult(success=False)
        login, digest = answer.rsplit(b" ", 1)
        expected = hmac.new(self.args.password.encode(), challenge, "md5").hexdigest().encode()
        ok = login.decode() == self.args.user and hmac.compare_digest(digest, expected)
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(b"CRAM-MD5:" + login, b""))


def main():
    # aiosmtpd's own deprecation and AUTH-in-clear notes; errors still show.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--auth-in-clear", action="store_true")
    parser.add_argument("--require-auth", action="store_true")
    parser.add_argument("--mechanisms", default=",".join(MECHANISMS))
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()

    context = None
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])

    def authenticator(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
        login = LoginPassword((mechanism + ":").encode() + auth_data.login, b"")
        return AuthResult(success=ok, handled=False, auth_data=login)

    offered = set(args.mechanisms.split(",")) if args.user else set()
    handler = Handler(args)
    loop = asyncio.new_event_loop()

    def factory():
        return SMTP(
            handler,
            hostname="test.example",
            tls_context=context,
            authenticator=authenticator if args.user else None,
            auth_require_tls=not args.auth_in_clear,
            auth_required=args.require_auth,
            auth_exclude_mechanism=[m for m in MECHANISMS if m not in offered],
            loop=loop,
        )

    server = loop.run_until_complete(loop.create_server(factory, host="127.0.0.1", port=0))
    print(server.sockets[0].getsockname()[1], flush=True)

    def wait_for_end_of_input():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=wait_for_end_of_input, daemon=True).start()
    loop.call_later(args.lifetime, loop.stop)
    loop.run_forever()
    os._exit(0)


if __name__ == "__main__":
    main()
