"""A filled video library and, per named rule, the ids the rule means.

  library_reference.py fill DB       fills the (empty) video library DB
  library_reference.py ids DB NAME   prints the matching ids, comma-joined

The selections are worked out here row by row in Python, from what each
rule means, not from the SQL the program builds.
"""

import datetime
import sqlite3
import sys

MOVIES = 200
CLIPS = 50
TODAY = datetime.date.today()


def day(days_ago):
    return (TODAY - datetime.timedelta(days=days_ago)).isoformat() + " 12:00:00"


def fill(db):
    con = sqlite3.connect(db)
    cur = con.cursor()
    cur.execute("INSERT INTO path (idPath, strPath) VALUES (1, '/media/movies/')")
    cur.execute("INSERT INTO path (idPath, strPath) VALUES (2, '/media/clips/')")
    cur.executemany("INSERT INTO tag (tag_id, name) VALUES (?, ?)",
                    [(1, "Favourite"), (2, "Rock'n'Roll"), (3, "Party")])
    cur.executemany("INSERT INTO genre (genre_id, name) VALUES (?, ?)",
                    [(1, "Drama"), (2, "Comedy")])
    for i in range(1, MOVIES + 1):
        title = "Rock'n'Roll Story %d" % i if i % 7 == 0 else "Movie %d" % i
        plays = None if i % 4 == 0 else i % 3
        last = None if i % 4 == 0 else day(i % 100)
        cur.execute("INSERT INTO files (idFile, idPath, strFilename, playCount, lastPlayed, "
                    "dateAdded) VALUES (?, 1, ?, ?, ?, ?)",
                    (i, "movie%d.mkv" % i, plays, last, day(i)))
        trailer = "plugin://trailer/%d" % i if i % 5 == 0 else ""
        cur.execute("INSERT INTO movie (idMovie, idFile, c00, c05, c07, c14, c19) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    (i, i, title, str((i % 21) / 2), str(1980 + i % 40),
                     "Drama" if i % 2 else "Comedy", trailer))
        cur.execute("INSERT INTO genre_link VALUES (?, ?, 'movie')", (1 if i % 2 else 2, i))
        if i % 3 == 0:
            cur.execute("INSERT INTO tag_link VALUES (1, ?, 'movie')", (i,))
        if i % 10 == 0:
            cur.execute("INSERT INTO tag_link VALUES (2, ?, 'movie')", (i,))
        width = (1280, 1920, 640)[i % 3]
        cur.execute("INSERT INTO streamdetails (idFile, iStreamType, iVideoWidth) "
                    "VALUES (?, 0, ?)", (i, width))
    for j in range(1, CLIPS + 1):
        f = MOVIES + j
        plays = None if j % 5 == 0 else j % 3
        cur.execute("INSERT INTO files (idFile, idPath, strFilename, playCount, lastPlayed, "
                    "dateAdded) VALUES (?, 2, ?, ?, NULL, ?)",
                    (f, "clip%d.mkv" % j, plays, day(j)))
        cur.execute("INSERT INTO musicvideo (idMVideo, idFile, c00, c07) VALUES (?, ?, ?, ?)",
                    (j, f, "Clip %d" % j, str(1990 + j % 20)))
        if j % 4 == 0:
            cur.execute("INSERT INTO tag_link VALUES (3, ?, 'musicvideo')", (j,))
        cur.execute("INSERT INTO streamdetails (idFile, iStreamType, iVideoWidth) "
                    "VALUES (?, 0, ?)", (f, 1280 if j % 2 else 1920))
    con.commit()


def rows(db):
    con = sqlite3.connect(db)
    cur = con.cursor()
    tags = {}
    for media_id, media_type, name in cur.execute(
            "SELECT media_id, media_type, name FROM tag_link JOIN tag USING (tag_id)"):
        tags.setdefault((media_type, media_id), set()).add(name)
    widths = dict(cur.execute("SELECT idFile, iVideoWidth FROM streamdetails"))
    files = {f: (p, l, a) for f, p, l, a in cur.execute(
        "SELECT idFile, playCount, lastPlayed, dateAdded FROM files")}
    movies = []
    for i, f, title, rating, year, genre, trailer in cur.execute(
            "SELECT idMovie, idFile, c00, c05, c07, c14, c19 FROM movie"):
        plays, last, added = files[f]
        movies.append(dict(id=i, title=title, rating=float(rating), year=int(year), genre=genre,
                           trailer=trailer, plays=plays, last=last, added=added,
                           tags=tags.get(("movie", i), set()), width=widths[f]))
    clips = []
    for j, f, title, year in cur.execute("SELECT idMVideo, idFile, c00, c07 FROM musicvideo"):
        plays, last, added = files[f]
        clips.append(dict(id=j, title=title, year=int(year), plays=plays, last=last, added=added,
                          tags=tags.get(("musicvideo", j), set()), width=widths[f]))
    return movies, clips


def days_ago(stamp):
    if stamp is None:
        return None
    return (TODAY - datetime.date.fromisoformat(stamp[:10])).days


def within(stamp, days):
    ago = days_ago(stamp)
    return ago is not None and ago <= days


ROCK = "rock'n'roll"
MOVIE_RULES = {
    "title-contains-rock": lambda m: ROCK in m["title"].lower(),
    "title-doesnotcontain-rock": lambda m: ROCK not in m["title"].lower(),
    "tag-is-rock": lambda m: "Rock'n'Roll" in m["tags"],
    "tag-doesnotcontain-favourite": lambda m: "Favourite" not in m["tags"],
    "year-between": lambda m: 1990 <= m["year"] <= 2000,
    "rating-between": lambda m: 5 <= m["rating"] <= 8.5,
    "rating-greaterthan": lambda m: m["rating"] > 7.5,
    "lastplayed-2-weeks": lambda m: within(m["last"], 14),
    "lastplayed-3-months": lambda m: within(m["last"], 93),
    "lastplayed-notinthelast-10": lambda m: not within(m["last"], 10),
    "dateadded-10": lambda m: within(m["added"], 10),
    "playcount-is-0": lambda m: not m["plays"],
    "playcount-greaterthan-1": lambda m: (m["plays"] or 0) > 1,
    "resolution-720": lambda m: 961 <= m["width"] <= 1280,
    "resolution-not-1080": lambda m: not m["width"] >= 1281,
    "hastrailer-false": lambda m: m["trailer"] == "",
    "hastrailer-true": lambda m: m["trailer"] != "",
    "genre-is-drama": lambda m: m["genre"] == "Drama",
    "nested": lambda m: (m["year"] < 1990 or m["rating"] > 9) and m["genre"] == "Drama",
    "any-of-two": lambda m: "Favourite" in m["tags"] or m["year"] == 2001,
    "injected-year": lambda m: False,
    "injected-title": lambda m: "5' OR '1'='1" in m["title"],
    "playlist-other": lambda m: 1990 <= m["year"] <= 2000 and m["genre"] == "Drama",
    "playlist-self": lambda m: 1990 <= m["year"] <= 2000,
}
CLIP_RULES = {
    "clip-playcount-is-0": lambda c: not c["plays"],
    "clip-tag-is-party": lambda c: "Party" in c["tags"],
    "clip-resolution-1080": lambda c: c["width"] >= 1281,
    "clip-year-lessthan": lambda c: c["year"] < 2000,
    "clip-title-startswith": lambda c: c["title"].startswith("Clip 1"),
    "clip-dateadded-2-weeks": lambda c: within(c["added"], 14),
}


def main():
    if sys.argv[1] == "fill":
        fill(sys.argv[2])
        return
    movies, clips = rows(sys.argv[2])
    name = sys.argv[3]
    if name in MOVIE_RULES:
        ids = [m["id"] for m in movies if MOVIE_RULES[name](m)]
    else:
        ids = [c["id"] for c in clips if CLIP_RULES[name](c)]
    print(",".join(str(i) for i in sorted(ids)))


main()
