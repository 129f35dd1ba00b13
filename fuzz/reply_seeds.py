#!/usr/bin/env python3
"""Seeds for service_reply_fuzz from the real replies in the fixtures folder.

Usage: reply_seeds.py <fixtures folder> <corpus folder>

Each reply becomes one seed: the selector byte of the response class it belongs to (the index in
kServices of service_reply_fuzz.cpp), then the reply. A reply over 16 KiB is cut down to a
well-formed document by keeping the first few of every run of elements of one name, so that it
still reads whole within the fuzzer's input limit and runs fast. Prints the number of seeds
written.
"""
import gzip
import os
import re
import sys
import xml.etree.ElementTree as ET

MAX_LEN = 16384
KEEP = 2         # elements of one name kept in a row when a reply is cut down

# (selector, file under replies/ or notifications/, element to take out of an envelope)
SEEDS = [
    (0, "notifications/OutBid.xml", "GetItemResponse"),
    (0, "replies/official_time_success.xml", None),
    (0, "replies/official_time_warning.xml", None),
    (0, "replies/official_time_failure.xml", None),
    (1, "replies/GetMyeBayBuyingResponse2.xml", None),
    (2, "replies/GetMyeBaySellingResponse1.xml", None),
    (3, "replies/verify_add_item.xml", None),
    (3, "replies/verify_add_item_failure.xml", None),
    (4, "replies/Shopping.GeteBayTime.xml", None),
    (6, "replies/FindItemsByKeywordsResponse.xml", None),
    (6, "replies/max-server-response.xml.gz", None),
    (7, "replies/Merchandising.getMostWatchedItems.xml", None),
    (8, "replies/Product.getProductDetails.xml", None),
    (9, "replies/ProductMeta.getProductSearchDataVersion.xml", None),
    (11, "replies/MerchantData.AddFixedPriceItem.responses.xml", None),
]


def cut_down(data: bytes) -> bytes:
    root = ET.fromstring(data)
    m = re.match(r"\{([^}]*)\}", root.tag)
    if m:
        ET.register_namespace("", m.group(1))

    def trim(e):
        seen = {}
        for child in list(e):
            seen[child.tag] = seen.get(child.tag, 0) + 1
            if seen[child.tag] > KEEP:
                e.remove(child)
            else:
                trim(child)

    trim(root)
    return ET.tostring(root, encoding="UTF-8", xml_declaration=True)


def element(data: bytes, name: str) -> bytes:
    m = re.search(rb"<%s[\s>].*?</%s>" % (name.encode(), name.encode()), data, re.S)
    if not m:
        raise ValueError("no element " + name)
    return b'<?xml version="1.0" encoding="UTF-8"?>' + m.group(0)


def main() -> int:
    fixtures, corpus = sys.argv[1], sys.argv[2]
    os.makedirs(corpus, exist_ok=True)
    written = 0
    for selector, name, inner in SEEDS:
        path = os.path.join(fixtures, name)
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        if name.endswith(".gz"):
            data = gzip.decompress(data)
        if inner:
            data = element(data, inner)
        if len(data) > MAX_LEN:
            data = cut_down(data)
        out = "fixture-%02d-%s" % (selector, os.path.basename(name).replace(".gz", ""))
        with open(os.path.join(corpus, out), "wb") as f:
            f.write(bytes([selector]) + data)
        written += 1
    print(written)
    return 0


if __name__ == "__main__":
    sys.exit(main())
