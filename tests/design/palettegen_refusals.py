#!/usr/bin/env python3
"""Runs the palette image generator on bad arguments: each must stop it with its message and
write nothing."""
import os
import subprocess
import sys
import tempfile

generator = sys.argv[1]
CASES = [
    (["TeBayFinding"], "'TeBayFinding' is not <Class>=<LETTERS>"),
    (["=F"], "'=F' is not <Class>=<LETTERS>"),
    (["TeBay-Finding=F"], "'TeBay-Finding=F' is not <Class>=<LETTERS>"),
    (["TeBayFinding="], "TeBayFinding: the short name '' must be one to three capitals A to Z"),
    (["TeBayFinding=FIND"], "the short name 'FIND' must be one to three capitals A to Z"),
    (["TeBayFinding=f"], "the short name 'f' must be one to three capitals A to Z"),
    (["TeBayFinding=F1"], "the short name 'F1' must be one to three capitals A to Z"),
    (["TeBayFinding=F", "TEBAYFINDING=FI"], "TEBAYFINDING: its resource name is taken by TeBayFinding"),
    (["TeBayFinding=F", "TeBayFeedback=F"], "TeBayFeedback: the short name 'F' is taken by TeBayFinding"),
]

failed = 0
with tempfile.TemporaryDirectory() as work:
    out = os.path.join(work, "out.cpp")
    for args, text in CASES:
        if os.path.exists(out):
            os.remove(out)
        run = subprocess.run([sys.executable, generator, "--out", out] + args, capture_output=True, text=True)
        message = run.stderr.strip()
        if run.returncode == 0 or not message.startswith("palettegen: error: ") or text not in message:
            print(f"{args}: expected 'palettegen: error: ...{text}', got: {message or 'success'}")
            failed += 1
        elif os.path.exists(out):
            print(f"{args}: refused, but wrote {out}")
            failed += 1
sys.exit(1 if failed else 0)
