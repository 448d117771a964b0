#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: for the SNMP decoder the
messages of the codec tests, valid ones as valid-*.der and refused ones as
bad-*.der (the core tests decode every seed and check which is which); for the
SNMPv3 replies user-based messages of the kinds agents send (reports of the
engine-ID probe, responses) and a scoped PDU's request alone; for the settings
stores one input per kind of stored data (see settings_stores_fuzzer.cpp): the
sound example as it is, cut short, and raw bytes."""
import os

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
HERE = os.path.join(CORPUS, "snmp_decode")


def tlv(tag, content):
    n = len(content)
    if n < 128:
        head = bytes([tag, n])
    else:
        length = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([tag, 0x80 | len(length)]) + length
    return head + content


def integer(v):
    n = 1
    while not -(1 << (8 * n - 1)) <= v < (1 << (8 * n - 1)):
        n += 1
    return tlv(0x02, v.to_bytes(n, "big", signed=True))


def octets(s, tag=0x04):
    return tlv(tag, s if isinstance(s, bytes) else s.encode())


def oid(text):
    arcs = [int(a) for a in text.split(".")] if text else []
    if not arcs:
        return tlv(0x06, b"")
    subs = [arcs[0] * 40 + arcs[1]] + arcs[2:]
    out = b""
    for s in subs:
        chunk = [s & 0x7F]
        s >>= 7
        while s:
            chunk.insert(0, 0x80 | (s & 0x7F))
            s >>= 7
        out += bytes(chunk)
    return tlv(0x06, out)


def unsigned(tag, v):
    n = max(1, (v.bit_length() + 8) // 8)
    return tlv(tag, v.to_bytes(n, "big"))


def binding(name, value):
    return tlv(0x30, oid(name) + value)


def request(tag, rid, status, index, bindings):
    return tlv(tag, integer(rid) + integer(status) + integer(index) + tlv(0x30, b"".join(bindings)))


def message(version, community, pdu):
    return tlv(0x30, integer(version) + octets(community) + pdu)


def trap(enterprise, generic, specific, stamp, bindings):
    return tlv(0xA4, oid(enterprise) + tlv(0x40, bytes([10, 1, 2, 3])) + integer(generic) + integer(specific)
               + unsigned(0x43, stamp) + tlv(0x30, b"".join(bindings)))


SYS_OID = "1.3.6.1.2.1.1.2.0"
NULL = bytes([5, 0])
all_values = [
    integer(127), integer(-129), octets("HP LaserJet"), NULL, oid("1.3.6.1.4.1.9999.1"),
    tlv(0x40, bytes([192, 168, 0, 1])), unsigned(0x41, 128), unsigned(0x42, 0xFFFFFFFF), unsigned(0x43, 360000),
    octets(b"\x01\x02", 0x44), unsigned(0x46, 1 << 32), bytes([0x80, 0]), bytes([0x81, 0]), bytes([0x82, 0]),
]

valid = {
    "get-sysobjectid": message(0, "public", request(0xA0, 0, 0, 0, [binding(SYS_OID, NULL)])),
    "getnext-v2c": message(1, "private", request(0xA1, 12345, 0, 0,
                                                 [binding("1.3.6.1.2.1.25.3.2.1.%d" % i, NULL) for i in range(10)])),
    "response-all-types": message(1, "public", request(0xA2, 77, 0, 0,
                                                       [binding("1.3.6.1.2.1.1.%d.0" % i, v)
                                                        for i, v in enumerate(all_values)])),
    "response-error": message(0, "public", request(0xA2, 3, 2, 3, [binding("1.3.6.1.%d" % i, NULL) for i in range(4)])),
    "set": message(0, "private", request(0xA3, 9, 0, 0, [binding("1.3.6.1.2.1.1.5.0", octets("printer-1"))])),
    "getbulk": message(1, "public", request(0xA5, 5, 0, 25, [binding("1.3.6.1.2.1.2.2.1.2", NULL)])),
    "trap-standard": message(0, "public", trap("1.3.6.1.4.1.9999", 3, 0, 256, [binding(SYS_OID, NULL)])),
    "trap-enterprise": message(0, "public", trap("1.3.6.1.4.1.9999", 6, 17, 256, [binding(SYS_OID, NULL)])),
    "surplus-bytes": message(0, "public", request(0xA2, 1, 0, 0, [binding(SYS_OID, NULL)])) + b"\xde\xad",
    "oid-2.5.128": message(0, "public", request(0xA2, 1, 0, 0, [binding(SYS_OID, bytes([6, 3, 0x55, 0x81, 0]))])),
    "long-string": message(1, "public", request(0xA2, 1, 0, 0, [binding(SYS_OID, octets("x" * 300))])),
    "oid-128-arcs": message(0, "public", request(0xA2, 1, 0, 0, [binding("1.3" + ".1" * 126, NULL)])),
}

good_get = message(0, "public", request(0xA2, 1, 0, 0, [binding(SYS_OID, NULL)]))
bad = {
    "truncated": good_get[:-1],
    "indefinite-length": bytes([0x30, 0x80]) + good_get[2:],
    "version-3": message(3, "public", request(0xA2, 1, 0, 0, [binding(SYS_OID, NULL)])),
    "pdu-tag": message(0, "public", request(0xA9, 1, 0, 0, [binding(SYS_OID, NULL)])),
    "error-status-19": message(0, "public", request(0xA2, 1, 19, 0, [binding(SYS_OID, NULL)])),
    "integer-5-bytes": message(0, "public", request(0xA2, 1, 0, 0, [binding(SYS_OID, bytes([2, 5, 0, 0xFF, 0xFF, 0xFF, 0xFF]))])),
    "oid-arc-too-big": message(0, "public", request(0xA2, 1, 0, 0, [tlv(0x30, bytes([6, 6, 0x2B, 0x90, 0x80, 0x80, 0x80, 0]) + NULL)])),
    "binding-past-list": message(0, "public", tlv(0xA2, integer(1) + integer(0) + integer(0)
                                                   + tlv(0x30, bytes([0x30, 0x20]) + oid(SYS_OID) + NULL))),
    "v2c-trap": message(1, "public", tlv(0xA7, integer(1) + integer(0) + integer(0) + tlv(0x30, b""))),
    "generic-trap-7": message(0, "public", trap("1.3.6.1.4.1.9999", 7, 0, 1, [])),
    "oid-129-arcs": message(0, "public", request(0xA2, 1, 0, 0, [binding("1.3" + ".1" * 127, NULL)])),
}

os.makedirs(HERE, exist_ok=True)
for prefix, table in (("valid", valid), ("bad", bad)):
    for name, data in table.items():
        with open(os.path.join(HERE, "%s-%s.der" % (prefix, name)), "wb") as f:
            f.write(data)


# SNMPv3 (RFC 3412, 3414): header data, the user-based security parameters
# as an octet string, and the scoped PDU in the clear (noAuthNoPriv).
def v3_message(msg_id, flags, engine, boots, time, user, pdu, context=b""):
    header = tlv(0x30, integer(msg_id) + integer(65507) + octets(bytes([flags])) + integer(3))
    usm = tlv(0x30, octets(engine) + integer(boots) + integer(time) + octets(user) + octets(b"") + octets(b""))
    scoped = tlv(0x30, octets(engine) + octets(context) + pdu)
    return tlv(0x30, integer(3) + header + octets(usm) + scoped)


ENGINE = bytes.fromhex("80001f8880e9630000d61ff449")
USM_STATS = "1.3.6.1.6.3.15.1.1.4.0"  # usmStatsUnknownEngineIDs
v3 = {
    "report-unknown-engine": v3_message(1, 0x00, ENGINE, 3, 1200, b"", request(0xA8, 7, 0, 0,
                                        [binding(USM_STATS, unsigned(0x41, 1))])),
    "response-sysobjectid": v3_message(2, 0x00, ENGINE, 3, 1201, b"qvuser", request(0xA2, 8, 0, 0,
                                       [binding(SYS_OID, oid("1.3.6.1.4.1.9999.1"))])),
    "response-all-types": v3_message(3, 0x00, ENGINE, 3, 1202, b"qvuser", request(0xA2, 9, 0, 0,
                                     [binding("1.3.6.1.2.1.1.%d.0" % i, v) for i, v in enumerate(all_values)]),
                                     b"ctx"),
    "response-error": v3_message(4, 0x00, ENGINE, 3, 1203, b"qvuser", request(0xA2, 10, 2, 1,
                                 [binding(SYS_OID, NULL)])),
    "response-auth-flags": v3_message(5, 0x01, ENGINE, 3, 1204, b"qvuser", request(0xA2, 11, 0, 0,
                                      [binding(SYS_OID, NULL)])),
    "pdu-alone": request(0xA2, 12, 0, 0, [binding("1.3.6.1.2.1.43.5.1.1.17.1", octets("QV-0001"))]),
}
os.makedirs(os.path.join(CORPUS, "snmp_v3"), exist_ok=True)
for name, data in v3.items():
    with open(os.path.join(CORPUS, "snmp_v3", "%s.der" % name), "wb") as f:
        f.write(data + b"\n=====\n127.0.0.1")

# The settings stores: byte 0 the kind (cache, package, section, file),
# byte 1 how the rest is used (bit 0 over the sound example, bit 1 cut to it).
STORES = os.path.join(os.path.dirname(HERE), "settings_stores")
os.makedirs(STORES, exist_ok=True)
stores = {}
for kind, name in enumerate(("cache", "package", "section", "file")):
    stores[name + "-sound"] = bytes([kind, 1])
    stores[name + "-cut"] = bytes([kind, 3]) + bytes(20)
    stores[name + "-flipped"] = bytes([kind, 1]) + bytes(12) + b"\xff\xff\xff\xff"
stores["cache-raw"] = bytes([0, 0, 0, 0, 0, 0, 1, 0, 8, 0]) + bytes(12)
stores["package-old"] = bytes([1, 0]) + bytes(12) + bytes([9, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0]) + bytes(8)
stores["file-raw"] = bytes([3, 0]) + b"[NonDev]\r\n0043006f0075006e0074004e=0039\r\n"
for name, data in stores.items():
    with open(os.path.join(STORES, name + ".bin"), "wb") as f:
        f.write(data)
