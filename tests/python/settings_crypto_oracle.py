#!/usr/bin/env python3
"""An independent reading of the settings backup (".quibak") and of the app lock's verifier,
written from the file format alone with hashlib, unicodedata and python3-cryptography.

  decrypt FILE PASSPHRASE            prints the plain settings JSON of a backup file
  encrypt PASSPHRASE SETTINGS CREATED [ITERATIONS]
                                     prints a backup file sealing the SETTINGS JSON text
  verifier CODE SALT_B64 ITERATIONS  prints the Base64 hash of an app-lock verifier
"""
import base64
import hashlib
import json
import os
import sys
import unicodedata

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def derive(secret: str, salt: bytes, iterations: int) -> bytes:
    return hashlib.pbkdf2_hmac("sha256", unicodedata.normalize("NFC", secret).encode("utf-8"), salt, iterations, 32)


def associated(h: dict) -> bytes:
    fields = [h["format"], h["version"], h["createdAt"], h["kdf"]["algorithm"], h["kdf"]["iterations"], h["kdf"]["salt"], h["cipher"], h["iv"]]
    return json.dumps(fields, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def decrypt(path: str, passphrase: str) -> None:
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\n") and not data.endswith(b"\n\n"), "one final line feed"
    h = json.loads(data)
    assert list(h) == ["format", "version", "createdAt", "kdf", "cipher", "iv", "content"], list(h)
    assert data.decode("utf-8") == json.dumps(h, ensure_ascii=False, indent=2) + "\n", "two-space indentation"
    key = derive(passphrase, base64.b64decode(h["kdf"]["salt"]), h["kdf"]["iterations"])
    plain = AESGCM(key).decrypt(base64.b64decode(h["iv"]), base64.b64decode(h["content"]), associated(h))
    sys.stdout.write(plain.decode("utf-8"))


def encrypt(passphrase: str, settings: str, created: str, iterations: int) -> None:
    salt, iv = os.urandom(16), os.urandom(12)
    h = {
        "format": "quillane.settings-backup",
        "version": 1,
        "createdAt": created,
        "kdf": {"algorithm": "PBKDF2-SHA-256", "iterations": iterations, "salt": base64.b64encode(salt).decode()},
        "cipher": "AES-GCM-256",
        "iv": base64.b64encode(iv).decode(),
    }
    sealed = AESGCM(derive(passphrase, salt, iterations)).encrypt(iv, settings.encode("utf-8"), associated(h))
    h["content"] = base64.b64encode(sealed).decode()
    sys.stdout.write(json.dumps(h, ensure_ascii=False, indent=2) + "\n")


def main() -> None:
    what = sys.argv[1]
    if what == "decrypt":
        decrypt(sys.argv[2], sys.argv[3])
    elif what == "encrypt":
        encrypt(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]) if len(sys.argv) > 5 else 600000)
    elif what == "verifier":
        sys.stdout.write(base64.b64encode(derive(sys.argv[2], base64.b64decode(sys.argv[3]), int(sys.argv[4]))).decode())
    else:
        raise SystemExit(f"unknown command {what}")


if __name__ == "__main__":
    main()
