# Writes a File TV source around the current time: lineup.xml and an XMLTV
# guide.xml of three TV channels and one radio channel over three days, with
# the cases the guide must handle. Usage: make_guide.py FOLDER [changed] [NOW]
# NOW (seconds since the epoch) lets a second file keep the first one's
# times although the clock has passed the hour in between.
import sys
import time

folder = sys.argv[1]
changed = "changed" in sys.argv[2:]
now = next((int(a) for a in sys.argv[2:] if a.isdigit()), int(time.time()))
base = now - now % 3600 - 20 * 3600
channels = [("a.tv", "Alpha", 60, False), ("b.tv", "Bravo", -300, False),
            ("c.tv", "Charlie", 0, False), ("r.tv", "Radio", 0, True)]


def stamp(utc, offset):
    local = time.gmtime(utc + offset * 60)
    sign = "+" if offset >= 0 else "-"
    return time.strftime("%Y%m%d%H%M%S", local) + " %s%02d%02d" % (sign, abs(offset) // 60,
                                                                    abs(offset) % 60)


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;")


with open(folder + "/lineup.xml", "w", encoding="utf-8") as lineup:
    lineup.write("<lineup>")
    for number, (cid, name, offset, radio) in enumerate(channels, 1):
        lineup.write('<channel id="%s" name="%s" number="%d"%s/>' %
                     (cid, name, number, ' radio="true"' if radio else ""))
    lineup.write("</lineup>")

out = ['<?xml version="1.0" encoding="UTF-8"?>', '<!DOCTYPE tv SYSTEM "xmltv.dtd">', "<tv>"]
for cid, name, offset, radio in channels:
    out.append('<channel id="%s"><display-name>%s</display-name></channel>' % (cid, name))
for cid, name, offset, radio in channels:
    prefix = cid[0].upper() + ": "
    for n in range(60):
        if changed and cid == "a.tv" and n == 40:
            continue  # removed
        start = base + n * 3600
        stop = start + 3600
        title = prefix + "Show %d" % n
        extra = []
        if cid == "a.tv" and n == 5:
            extra = ["<credits><director>Di Rector</director><actor>Ann Actor</actor></credits>",
                     "<date>2001</date>", "<category>Drama</category>", "<category>Crime</category>",
                     '<episode-num system="xmltv_ns">1.4.0/2</episode-num>',
                     "<star-rating><value>3/5</value></star-rating>"]
        if cid == "a.tv" and n == 10:
            title = prefix + "It's late"
        if cid == "b.tv" and n == 11:
            title = prefix + "Café crème Ünïcode"
        if changed and cid == "a.tv" and n == 30:
            title = prefix + "Renamed"
        attributes = 'start="%s"' % stamp(start, offset)
        if not (cid == "a.tv" and n == 31):  # one without stop
            if cid == "b.tv" and n == 25:
                stop += 1800  # overlaps the next
            if cid == "c.tv" and n == 28:
                stop += 3600  # holds the next inside it
            attributes += ' stop="%s"' % stamp(stop, offset)
        body = "<title>%s</title>" % esc(title)
        if n % 2 == 0:
            body += "<sub-title>Part %d</sub-title>" % n
        body += "<desc>Plot %s%d</desc>" % (prefix, n) + "".join(extra)
        out.append('<programme %s channel="%s">%s</programme>' % (attributes, cid, body))
    if changed and cid == "a.tv":
        start = base + 60 * 3600
        out.append('<programme start="%s" stop="%s" channel="a.tv"><title>A: Added</title>'
                   "<desc>Plot A: added</desc></programme>" % (stamp(start, offset),
                                                              stamp(start + 3600, offset)))
out.append("</tv>")
with open(folder + "/guide.xml", "w", encoding="utf-8") as guide:
    guide.write("\n".join(out) + "\n")
