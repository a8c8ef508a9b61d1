"""Writes a music library file of an older schema version, with rows that
each upgrade step touches.

usage: make_old_library.py <file> <version> [--without-albuminfo]
"""
import sqlite3
import sys

V32 = [
    "CREATE TABLE version (idVersion integer, iCompressCount integer)",
    "CREATE TABLE artist ( idArtist integer primary key, strArtist varchar(256))",
    "CREATE TABLE album ( idAlbum integer primary key, strAlbum varchar(256), strArtists text,"
    " strGenres text, iYear integer, idThumb integer, bCompilation integer not null default '0')",
    "CREATE TABLE album_artist (idArtist integer, idAlbum integer, boolFeatured integer,"
    " iOrder integer)",
    "CREATE TABLE album_genre (idGenre integer, idAlbum integer, iOrder integer)",
    "CREATE TABLE genre (idGenre integer primary key, strGenre varchar(256))",
    "CREATE TABLE path (idPath integer primary key, strPath varchar(512), strHash text)",
    "CREATE TABLE song ( idSong integer primary key, idAlbum integer, idPath integer,"
    " strArtists text, strGenres text, strTitle varchar(512), iTrack integer, iDuration integer,"
    " iYear integer, dwFileNameCRC text, strFileName text, strMusicBrainzTrackID text,"
    " iTimesPlayed integer, iStartOffset integer, iEndOffset integer, idThumb integer,"
    " lastplayed varchar(20) default NULL, rating char default '0', comment text)",
    "CREATE TABLE song_artist (idArtist integer, idSong integer, boolFeatured integer,"
    " iOrder integer)",
    "CREATE TABLE song_genre (idGenre integer, idSong integer, iOrder integer)",
    "CREATE TABLE albuminfo ( idAlbumInfo integer primary key, idAlbum integer, iYear integer,"
    " strMoods text, strStyles text, strThemes text, strReview text, strImage text,"
    " strLabel text, strType text, iRating integer)",
    "CREATE TABLE albuminfosong (idAlbumInfoSong integer primary key, idAlbumInfo integer,"
    " iTrack integer, strTitle text, iDuration integer)",
    "CREATE TABLE artistinfo ( idArtistInfo integer primary key, idArtist integer,"
    " strBorn text, strFormed text, strGenres text, strMoods text, strStyles text,"
    " strInstruments text, strBiography text, strDied text, strDisbanded text,"
    " strYearsActive text, strImage text, strFanart text)",
    "CREATE TABLE content (strPath text, strScraperPath text, strContent text,"
    " strSettings text)",
    "CREATE TABLE discography (idArtist integer, strAlbum text, strYear text)",
    "CREATE TABLE art(art_id INTEGER PRIMARY KEY, media_id INTEGER, media_type TEXT,"
    " type TEXT, url TEXT)",
    "CREATE TABLE karaokedata ( iKaraNumber integer, idSong integer, iKaraDelay integer,"
    " strKaraEncoding text, strKaralyrics text, strKaraLyrFileCRC text)",
]

ALBUM_39 = ("CREATE TABLE album (idAlbum integer primary key, strAlbum varchar(256),"
            " strMusicBrainzAlbumID text, strArtists text, strGenres text, iYear integer,"
            " idThumb integer, bCompilation integer not null default '0', strMoods text,"
            " strStyles text, strThemes text, strReview text, strImage text, strLabel text,"
            " strType text, iRating integer, lastScraped varchar(20) default NULL%s)")
ARTIST_40 = ("CREATE TABLE artist ( idArtist integer primary key, strArtist varchar(256),"
             " strMusicBrainzArtistID text, strBorn text, strFormed text, strGenres text,"
             " strMoods text, strStyles text, strInstruments text, strBiography text,"
             " strDied text, strDisbanded text, strYearsActive text, strImage text,"
             " strFanart text, lastScraped varchar(20) default NULL%s)")

# The schema changes of each version, as the upgrade makes them (on empty
# tables, so a rebuild is a new table).
STEPS = [
    (34, ["ALTER TABLE artist ADD strMusicBrainzArtistID text",
          "ALTER TABLE album ADD strMusicBrainzAlbumID text"]),
    (35, ["ALTER TABLE album_artist ADD strJoinPhrase text",
          "ALTER TABLE song_artist ADD strJoinPhrase text"]),
    (39, ["DROP TABLE album", "DROP TABLE albuminfo",
          ALBUM_39 % ", dateAdded varchar (20) default NULL"]),
    (40, ["DROP TABLE artist", "DROP TABLE artistinfo",
          ARTIST_40 % ", dateAdded varchar (20) default NULL"]),
    (42, ["ALTER TABLE album_artist ADD strArtist text",
          "ALTER TABLE song_artist ADD strArtist text"]),
    (49, ["CREATE TABLE cue (idPath integer, strFileName text, strCuesheet text)"]),
    (50, ["ALTER TABLE album ADD strReleaseType text"]),
    (51, ["ALTER TABLE song ADD mood text"]),
    (53, ["ALTER TABLE song ADD dateAdded text"]),
    (54, ["DROP TABLE album", "DROP TABLE artist", ALBUM_39 % ", strReleaseType text",
          ARTIST_40 % ""]),
    (55, ["DROP TABLE karaokedata"]),
]

ROWS = {
    "artist": [dict(idArtist=1, strArtist="Ann", strBorn="1970"),
               dict(idArtist=2, strArtist="O'Brien"), dict(idArtist=3, strArtist="Cy")],
    "artistinfo": [dict(idArtistInfo=5, idArtist=1, strBorn="1970", strBiography="Lived.")],
    # The release types as the step to 50 sets them, where the column is.
    "album": [dict(idAlbum=1, strAlbum="First", strArtists="Ann", iYear=2001,
                   strReview="Great", strMoods="Calm", strReleaseType="album"),
              dict(idAlbum=2, strAlbum="", strArtists="Ann", strReleaseType="single"),
              dict(idAlbum=3, strAlbum=None, strArtists="Ann", strReleaseType="single")],
    "albuminfo": [dict(idAlbumInfo=7, idAlbum=1, iYear=2001, strReview="Great",
                       strMoods="Calm")],
    "albuminfosong": [dict(idAlbumInfoSong=1, idAlbumInfo=7, iTrack=1, strTitle="One",
                           iDuration=200)],
    "song": [dict(idSong=i, idAlbum=1, idPath=1, strTitle="Song %d" % i, iTrack=i,
                  strFileName="%d.mp3" % i, idThumb=9, dwFileNameCRC="abc",
                  strMusicBrainzTrackID="mb-%d" % i) for i in (1, 2)],
    "song_artist": [dict(idArtist=a, idSong=1, boolFeatured=0, iOrder=o, strJoinPhrase=" feat. ")
                    for a, o in ((1, 0), (2, 1), (3, 2))] +
                   [dict(idArtist=2, idSong=2, boolFeatured=0, iOrder=0, strJoinPhrase=" / ")],
    "album_artist": [dict(idArtist=1, idAlbum=1, boolFeatured=0, iOrder=0, strJoinPhrase=" & "),
                     dict(idArtist=2, idAlbum=1, boolFeatured=0, iOrder=1, strJoinPhrase=" & ")],
    "path": [dict(idPath=1, strPath="/music/first/")],
    "content": [dict(strPath="musicdb://2/", strScraperPath="metadata.albums",
                     strContent="artists"),
                dict(strPath="/music/plain/", strScraperPath="metadata.albums",
                     strContent="albums")],
    "karaokedata": [dict(iKaraNumber=1, idSong=1)],
}


def main():
    path, version = sys.argv[1], int(sys.argv[2])
    without_albuminfo = "--without-albuminfo" in sys.argv[3:]
    db = sqlite3.connect(path)
    for statement in V32:
        db.execute(statement)
    for threshold, statements in STEPS:
        if threshold <= version:
            for statement in statements:
                db.execute(statement)
    tables = {row[0] for row in db.execute("SELECT name FROM sqlite_master WHERE type='table'")}
    for table, rows in ROWS.items():
        if table not in tables:
            continue
        columns = {row[1] for row in db.execute("PRAGMA table_info(%s)" % table)}
        for row in rows:
            kept = {k: v for k, v in row.items() if k in columns}
            db.execute("INSERT INTO %s (%s) VALUES (%s)" % (
                table, ", ".join(kept), ", ".join("?" * len(kept))), list(kept.values()))
    if without_albuminfo:
        db.execute("DROP TABLE IF EXISTS albuminfo")
    db.execute("INSERT INTO version (idVersion, iCompressCount) VALUES (?, 0)", (version,))
    db.commit()
    db.close()


if __name__ == "__main__":
    main()
