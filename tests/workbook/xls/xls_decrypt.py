#!/usr/bin/python3
"""Deciphers a password-protected .xls workbook with python3-msoffcrypto-tool, a reader
independent of Quillmoor, so that the tests can compare our deciphered cells with what xlrd
reads from the plain copy.
Usage: xls_decrypt.py ENCRYPTED PASSWORD PLAIN
Exit code 0: PLAIN written; 1: msoffcrypto-tool refused the file or the password; 3: the
module is missing."""
import sys

try:
    import msoffcrypto
except ImportError:
    sys.exit(3)


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: xls_decrypt.py ENCRYPTED PASSWORD PLAIN")
    encrypted, password, plain = argv[1:]
    try:
        with open(encrypted, "rb") as f:
            office = msoffcrypto.OfficeFile(f)
            office.load_key(password=password)
            with open(plain, "wb") as out:
                office.decrypt(out)
    except Exception as e:  # noqa: BLE001 - any refusal is reported the same way
        print("msoffcrypto-tool cannot decipher %s: %s" % (encrypted, e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
