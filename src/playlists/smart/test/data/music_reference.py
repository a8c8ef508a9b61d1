"""A small music library made from the music database's own statements and,
per named rule, the songs, albums or artists the rule means.

  music_reference.py fill DB           creates and fills the library
  music_reference.py ids DB NAME       the ids the rule means, comma-joined
  music_reference.py query DB SQL      the ids a select statement returns

The selections are worked out row by row in Python, not from SQL text.
"""

import datetime
import sqlite3
import sys

SCHEMA = [
    "CREATE TABLE artist ( idArtist integer primary key,  strArtist varchar(256), strMusicBrainzArtistID text,  strBorn text, strFormed text, strGenres text, strMoods text,  strStyles text, strInstruments text, strBiography text,  strDied text, strDisbanded text, strYearsActive text,  strImage text, strFanart text,  lastScraped varchar(20) default NULL)",
    "CREATE TABLE album (idAlbum integer primary key,  strAlbum varchar(256), strMusicBrainzAlbumID text,  strArtists text, strGenres text,  iYear integer, idThumb integer,  bCompilation integer not null default '0',  strMoods text, strStyles text, strThemes text,  strReview text, strImage text, strLabel text,  strType text,  iRating integer,  lastScraped varchar(20) default NULL,  strReleaseType text)",
    "CREATE TABLE album_artist (idArtist integer, idAlbum integer, strJoinPhrase text, boolFeatured integer, iOrder integer, strArtist text)",
    "CREATE TABLE album_genre (idGenre integer, idAlbum integer, iOrder integer)",
    "CREATE TABLE genre (idGenre integer primary key, strGenre varchar(256))",
    "CREATE TABLE path (idPath integer primary key, strPath varchar(512), strHash text)",
    "CREATE TABLE song (idSong integer primary key,  idAlbum integer, idPath integer,  strArtists text, strGenres text, strTitle varchar(512),  iTrack integer, iDuration integer, iYear integer,  dwFileNameCRC text,  strFileName text, strMusicBrainzTrackID text,  iTimesPlayed integer, iStartOffset integer, iEndOffset integer,  idThumb integer,  lastplayed varchar(20) default NULL,  rating char default '0', comment text, mood text, dateAdded text)",
    "CREATE TABLE song_artist (idArtist integer, idSong integer, strJoinPhrase text, boolFeatured integer, iOrder integer, strArtist text)",
    "CREATE TABLE song_genre (idGenre integer, idSong integer, iOrder integer)",
    "CREATE VIEW songview AS SELECT         song.idSong AS idSong,         song.strArtists AS strArtists,        song.strGenres AS strGenres,        strTitle,         iTrack, iDuration,         song.iYear AS iYear,         strFileName,         strMusicBrainzTrackID,         iTimesPlayed, iStartOffset, iEndOffset,         lastplayed, rating, comment,         song.idAlbum AS idAlbum,         strAlbum,         strPath,         album.bCompilation AS bCompilation,        album.strArtists AS strAlbumArtists,        album.strReleaseType AS strAlbumReleaseType,        song.mood as mood,        song.dateAdded as dateAdded FROM song  JOIN album ON    song.idAlbum=album.idAlbum  JOIN path ON    song.idPath=path.idPath",
    "CREATE VIEW albumview AS SELECT         album.idAlbum AS idAlbum,         strAlbum,         strMusicBrainzAlbumID,         album.strArtists AS strArtists,         album.strGenres AS strGenres,         album.iYear AS iYear,         album.strMoods AS strMoods,         album.strStyles AS strStyles,         strThemes,         strReview,         strLabel,         strType,         album.strImage as strImage,         iRating,         bCompilation,         (SELECT MIN(song.iTimesPlayed) FROM song WHERE song.idAlbum = album.idAlbum) AS iTimesPlayed,         strReleaseType,         (SELECT MAX(song.dateAdded) FROM song WHERE song.idAlbum = album.idAlbum) AS dateAdded,         (SELECT MAX(song.lastplayed) FROM song WHERE song.idAlbum = album.idAlbum) AS lastplayed FROM album",
    "CREATE VIEW artistview AS SELECT  idArtist, strArtist,   strMusicBrainzArtistID,   strBorn, strFormed, strGenres,  strMoods, strStyles, strInstruments,   strBiography, strDied, strDisbanded,   strYearsActive, strImage, strFanart,   (SELECT MAX(song.dateAdded) FROM song_artist INNER JOIN song ON song.idSong = song_artist.idSong   WHERE song_artist.idArtist = artist.idArtist) AS dateAdded FROM artist",
]

SONGS = 300
ALBUMS = 30
ARTISTS = 20
GENRES = ["Rock'n'Roll", "Jazz", "Pop", "Blues"]
TODAY = datetime.date.today()


def day(days_ago):
    return (TODAY - datetime.timedelta(days=days_ago)).isoformat() + " 12:00:00"


def fill(db):
    con = sqlite3.connect(db)
    cur = con.cursor()
    for statement in SCHEMA:
        cur.execute(statement)
    cur.execute("INSERT INTO path (idPath, strPath) VALUES (1, '/music/')")
    for g, name in enumerate(GENRES, 1):
        cur.execute("INSERT INTO genre (idGenre, strGenre) VALUES (?, ?)", (g, name))
    for a in range(1, ARTISTS + 1):
        cur.execute("INSERT INTO artist (idArtist, strArtist) VALUES (?, ?)",
                    (a, "Band %d" % a if a % 5 else "Rock'n'Roll Band %d" % a))
    for b in range(1, ALBUMS + 1):
        artist = 1 + b % ARTISTS
        cur.execute("INSERT INTO album (idAlbum, strAlbum, iYear) VALUES (?, ?, ?)",
                    (b, "Album %d" % b, 1970 + b))
        cur.execute("INSERT INTO album_artist (idArtist, idAlbum, iOrder) VALUES (?, ?, 0)",
                    (artist, b))
        cur.execute("INSERT INTO album_genre (idGenre, idAlbum, iOrder) VALUES (?, ?, 0)",
                    (1 + b % len(GENRES), b))
    for s in range(1, SONGS + 1):
        album = 1 + s % ALBUMS
        plays = s % 4
        last = day(s % 60) if plays else None
        cur.execute("INSERT INTO song (idSong, idAlbum, idPath, strTitle, iTrack, iDuration, "
                    "iYear, strFileName, iTimesPlayed, lastplayed, rating, dateAdded) "
                    "VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    (s, album, "Song %d" % s if s % 11 else "Rock'n'Roll Song %d" % s,
                     1 + s % 12, 120 + s % 240, 1970 + album, "song%d.flac" % s, plays, last,
                     str(s % 6), day(s)))
        cur.execute("INSERT INTO song_artist (idArtist, idSong, iOrder) VALUES (?, ?, 0)",
                    (1 + s % ARTISTS, s))
        cur.execute("INSERT INTO song_genre (idGenre, idSong, iOrder) VALUES (?, ?, 0)",
                    (1 + s % len(GENRES), s))
    con.commit()


def load(db):
    cur = sqlite3.connect(db).cursor()
    genres = dict(cur.execute("SELECT idGenre, strGenre FROM genre"))
    artists = dict(cur.execute("SELECT idArtist, strArtist FROM artist"))
    albums = {b: dict(id=b, name=n, year=y, artists=set(), genres=set(), songs=[])
              for b, n, y in cur.execute("SELECT idAlbum, strAlbum, iYear FROM album")}
    for a, b in cur.execute("SELECT idArtist, idAlbum FROM album_artist"):
        albums[b]["artists"].add(artists[a])
    for g, b in cur.execute("SELECT idGenre, idAlbum FROM album_genre"):
        albums[b]["genres"].add(genres[g])
    songs = {}
    for row in cur.execute("SELECT idSong, idAlbum, strTitle, iTrack, iDuration, iYear, "
                           "iTimesPlayed, lastplayed, rating FROM song"):
        s, b, title, track, duration, year, plays, last, rating = row
        songs[s] = dict(id=s, album=albums[b], title=title, track=track, duration=duration,
                        year=year,
                        plays=plays, last=last, rating=float(rating), artists=set(), genres=set())
        albums[b]["songs"].append(songs[s])
    for a, s in cur.execute("SELECT idArtist, idSong FROM song_artist"):
        songs[s]["artists"].add(artists[a])
    for g, s in cur.execute("SELECT idGenre, idSong FROM song_genre"):
        songs[s]["genres"].add(genres[g])
    artist_rows = []
    for a, name in artists.items():
        credited = [s for s in songs.values() if name in s["artists"]]
        on_albums = [b for b in albums.values() if name in b["artists"]]
        artist_rows.append(dict(id=a, name=name,
                                genres={g for s in credited for g in s["genres"]} |
                                {g for b in on_albums for g in b["genres"]}))
    return list(songs.values()), list(albums.values()), artist_rows


def days_ago(stamp):
    return None if stamp is None else (TODAY - datetime.date.fromisoformat(stamp[:10])).days


ROCK = "rock'n'roll"
SONG_RULES = {
    "title-contains-rock": lambda s: ROCK in s["title"].lower(),
    "title-doesnotcontain-rock": lambda s: ROCK not in s["title"].lower(),
    "genre-is-rock": lambda s: "Rock'n'Roll" in s["genres"],
    "genre-doesnotcontain-jazz": lambda s: not any("jazz" in g.lower() for g in s["genres"]),
    "artist-contains-rock": lambda s: any(ROCK in a.lower() for a in s["artists"]),
    "albumartist-is-band-3": lambda s: "Band 3" in s["album"]["artists"],
    "time-greaterthan": lambda s: s["duration"] > 200,
    "time-between": lambda s: 150 <= s["duration"] <= 180,
    "playcount-is-0": lambda s: s["plays"] == 0,
    "lastplayed-2-weeks": lambda s: s["last"] is not None and days_ago(s["last"]) <= 14,
    "lastplayed-before-20-days": lambda s: s["last"] is None or days_ago(s["last"]) > 20,
    "rating-greaterthan": lambda s: s["rating"] > 3,
    "tracknumber-is-1-or-2": lambda s: s["track"] in (1, 2),
    "nested": lambda s: (s["year"] < 1980 or s["rating"] >= 5) and "Jazz" not in s["genres"],
}
ALBUM_RULES = {
    "album-genre-is-pop": lambda b: any("Pop" in s["genres"] for s in b["songs"]),
    "album-artist-contains-rock": lambda b: any(ROCK in a.lower() for s in b["songs"]
                                                for a in s["artists"]),
    "album-year-between": lambda b: 1980 <= b["year"] <= 1990,
}
ARTIST_RULES = {
    "artist-genre-is-blues": lambda a: "Blues" in a["genres"],
}


def main():
    command, db = sys.argv[1], sys.argv[2]
    if command == "fill":
        fill(db)
        return
    if command == "query":
        ids = [row[0] for row in sqlite3.connect(db).execute(sys.argv[3])]
    else:
        songs, albums, artists = load(db)
        name = sys.argv[3]
        for rules, rows in ((SONG_RULES, songs), (ALBUM_RULES, albums), (ARTIST_RULES, artists)):
            if name in rules:
                ids = [row["id"] for row in rows if rules[name](row)]
    print(",".join(str(i) for i in sorted(ids)))


main()
