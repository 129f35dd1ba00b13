#!/usr/bin/env python3
"""Runs the generator on a bad description and passes when it fails with the expected message.

The description says what it expects in comment lines:
  # expect: <line>: <text>     the message must be "<file>:<line>: error: ..." containing <text>
  # against: <path>            another description to check class IDs against (relative)
"""
import os
import subprocess
import sys

generator, schema = sys.argv[1], sys.argv[2]
expect, against = None, []
with open(schema, encoding="utf-8") as f:
    for line in f:
        if line.startswith("# expect: "):
            no, _, text = line[len("# expect: "):].rstrip("\n").partition(": ")
            expect = (no, text)
        elif line.startswith("# against: "):
            against.append(os.path.join(os.path.dirname(schema), line[len("# against: "):].strip()))
if expect is None:
    sys.exit(f"{schema}: no '# expect:' line")
cmd = [sys.executable, generator, schema] + (["--against"] + against if against else [])
run = subprocess.run(cmd, capture_output=True, text=True)
message = run.stderr.strip()
prefix = f"{schema}:{expect[0]}: error: "
if run.returncode == 0:
    sys.exit(f"the generator accepted {schema}; expected: {prefix}...{expect[1]}")
if not message.startswith(prefix) or expect[1] not in message:
    sys.exit(f"expected: {prefix}...{expect[1]}\ngot:      {message}")
print(message)
