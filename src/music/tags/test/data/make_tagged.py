# Makes the tag loader's test files in a folder: tones from ffmpeg (and the
# wavpack and musepack encoders), tags written by mutagen, and prints what
# mutagen reads back from each file as JSON: the oracle of the tests.
import base64, json, os, struct, subprocess, sys, zlib

import mutagen
from mutagen.apev2 import APEv2
from mutagen.asf import ASF, ASFByteArrayAttribute
from mutagen.flac import FLAC, Picture
from mutagen.id3 import (APIC, COMM, ID3, POPM, TALB, TCMP, TCON, TDRC, TIT2, TMOO, TPE1, TPE2,
                         TPOS, TRCK, TXXX, UFID, USLT)
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
from mutagen.oggflac import OggFLAC
from mutagen.oggvorbis import OggVorbis

out = sys.argv[1]
MB_ARTIST = '0383dadf-2a4e-4d10-a46a-e9e041da8eb3'
MB_ARTIST2 = '9c9f1380-2516-4fc9-a3e6-f9f61941d090'
MB_ALBUM = 'f89f1c2e-3e6c-4f3b-8e7a-1d7c6c5e4b3a'
MB_TRACK = '2e1b3f7c-8f6d-4f5e-9a3b-7c6d5e4f3a2b'


def png(width, red):
    raw = b''.join(b'\x00' + bytes([red, 0, 0]) * width for _ in range(2))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, 2, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


COVER = png(3, 200)
OTHER = png(5, 60)
open(os.path.join(out, 'cover.png'), 'wb').write(COVER)
open(os.path.join(out, 'other.png'), 'wb').write(OTHER)


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tone(name, *codec):
    path = os.path.join(out, name)
    run('ffmpeg', '-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=44100:duration=3',
        *codec, '-y', path)
    return path


FIELDS = dict(title='Song Title', artist=['Alpha', 'Beta'], albumartist='Various', album='The Album',
              genre='Jazz', track=3, disc=2, year=2001, compilation=True, comment='A comment',
              mood='Calm', lyrics='Some lyrics', gain=-6.02, peak=0.5, again=-4.5, apeak=0.75)


def id3_frames(tag):
    tag.add(TIT2(encoding=3, text=FIELDS['title']))
    tag.add(TPE1(encoding=3, text=FIELDS['artist']))
    tag.add(TPE2(encoding=3, text=FIELDS['albumartist']))
    tag.add(TALB(encoding=3, text=FIELDS['album']))
    tag.add(TCON(encoding=3, text=FIELDS['genre']))
    tag.add(TRCK(encoding=3, text='3/12'))
    tag.add(TPOS(encoding=3, text='2/2'))
    tag.add(TDRC(encoding=3, text='2001'))
    tag.add(TCMP(encoding=3, text='1'))
    tag.add(COMM(encoding=3, lang='eng', desc='', text=FIELDS['comment']))
    tag.add(TMOO(encoding=3, text=FIELDS['mood']))
    tag.add(USLT(encoding=3, lang='eng', desc='', text=FIELDS['lyrics']))
    tag.add(TXXX(encoding=3, desc='MusicBrainz Artist Id', text=[MB_ARTIST]))
    tag.add(TXXX(encoding=3, desc='MusicBrainz Album Id', text=[MB_ALBUM]))
    tag.add(UFID(owner='http://musicbrainz.org', data=MB_TRACK.encode()))
    tag.add(TXXX(encoding=3, desc='REPLAYGAIN_TRACK_GAIN', text=['-6.02 dB']))
    tag.add(TXXX(encoding=3, desc='REPLAYGAIN_TRACK_PEAK', text=['0.500000']))
    tag.add(TXXX(encoding=3, desc='REPLAYGAIN_ALBUM_GAIN', text=['-4.50 dB']))
    tag.add(TXXX(encoding=3, desc='REPLAYGAIN_ALBUM_PEAK', text=['0.750000']))
    tag.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=COVER))


def xiph_fields(tag):
    tag['TITLE'] = FIELDS['title']
    tag['ARTIST'] = FIELDS['artist']
    tag['ALBUMARTIST'] = FIELDS['albumartist']
    tag['ALBUM'] = FIELDS['album']
    tag['GENRE'] = FIELDS['genre']
    tag['TRACKNUMBER'] = '3'
    tag['DISCNUMBER'] = '2'
    tag['DATE'] = '2001-05-06'
    tag['COMPILATION'] = '1'
    tag['COMMENT'] = FIELDS['comment']
    tag['MOOD'] = FIELDS['mood']
    tag['LYRICS'] = FIELDS['lyrics']
    tag['MUSICBRAINZ_ARTISTID'] = MB_ARTIST
    tag['MUSICBRAINZ_ALBUMID'] = MB_ALBUM
    tag['MUSICBRAINZ_TRACKID'] = MB_TRACK
    tag['REPLAYGAIN_TRACK_GAIN'] = '-6.02 dB'
    tag['REPLAYGAIN_TRACK_PEAK'] = '0.500000'
    tag['REPLAYGAIN_ALBUM_GAIN'] = '-4.50 dB'
    tag['REPLAYGAIN_ALBUM_PEAK'] = '0.750000'


def picture_block(data, kind):
    pic = Picture()
    pic.type = kind
    pic.mime = 'image/png'
    pic.width, pic.height, pic.depth = 3, 2, 24
    pic.data = data
    return pic


def xiph_cover(tag, data):
    tag['METADATA_BLOCK_PICTURE'] = base64.b64encode(picture_block(data, 3).write()).decode()


def ape_fields(tag):
    tag['Title'] = FIELDS['title']
    tag['Artist'] = '\0'.join(FIELDS['artist'])
    tag['Album Artist'] = FIELDS['albumartist']
    tag['Album'] = FIELDS['album']
    tag['Genre'] = FIELDS['genre']
    tag['Track'] = '3'
    tag['Disc'] = '2'
    tag['Year'] = '2001'
    tag['Compilation'] = '1'
    tag['Comment'] = FIELDS['comment']
    tag['Mood'] = FIELDS['mood']
    tag['Lyrics'] = FIELDS['lyrics']
    tag['MUSICBRAINZ_ARTISTID'] = MB_ARTIST
    tag['MUSICBRAINZ_ALBUMID'] = MB_ALBUM
    tag['MUSICBRAINZ_TRACKID'] = MB_TRACK
    tag['REPLAYGAIN_TRACK_GAIN'] = '-6.02 dB'
    tag['REPLAYGAIN_TRACK_PEAK'] = '0.500000'
    tag['REPLAYGAIN_ALBUM_GAIN'] = '-4.50 dB'
    tag['REPLAYGAIN_ALBUM_PEAK'] = '0.750000'


made = {}

# ID3v2 in MPEG, TrueAudio, AIFF and WAV.
for name, codec in [('full.mp3', ['-c:a', 'libmp3lame']), ('full.tta', ['-c:a', 'tta']),
                    ('full.aiff', []), ('full.wav', [])]:
    path = tone(name, *codec)
    f = mutagen.File(path)
    if f.tags is None:
        f.add_tags()
    id3_frames(f.tags)
    f.save()
    made[name] = 'id3'

# FLAC in Ogg by the flac encoder, whose stream header counts the samples.
wav = tone('plain.wav')
run('flac', '--silent', '--ogg', '-f', '-o', os.path.join(out, 'flac.oga'), wav)
os.remove(wav)
for name, codec, cls in [('full.flac', ['-c:a', 'flac'], FLAC),
                         ('full.ogg', ['-c:a', 'libvorbis'], OggVorbis),
                         ('flac.oga', None, OggFLAC),
                         ('vorbis.oga', ['-c:a', 'libvorbis', '-f', 'ogg'], OggVorbis)]:
    path = tone(name, *codec) if codec is not None else os.path.join(out, name)
    f = cls(path)
    if f.tags is None:
        f.add_tags()
    xiph_fields(f.tags)
    if cls is FLAC:
        f.add_picture(picture_block(COVER, 3))
    else:
        xiph_cover(f.tags, COVER)
    f.save()
    made[name] = 'xiph'

# APEv2 in WavPack and Musepack.
wav = tone('plain.wav')
run('wavpack', '-q', '-y', wav, '-o', os.path.join(out, 'full.wv'))
run('mpcenc', '--silent', '--overwrite', wav, os.path.join(out, 'full.mpc'))
for name in ['full.wv', 'full.mpc']:
    tag = APEv2()
    ape_fields(tag)
    tag.save(os.path.join(out, name))
    made[name] = 'ape'
os.remove(wav)

path = tone('full.m4a', '-c:a', 'aac')
f = MP4(path)
f['\xa9nam'] = FIELDS['title']
f['\xa9ART'] = FIELDS['artist']
f['aART'] = FIELDS['albumartist']
f['\xa9alb'] = FIELDS['album']
f['\xa9gen'] = FIELDS['genre']
f['trkn'] = [(3, 12)]
f['disk'] = [(2, 2)]
f['\xa9day'] = '2001'
f['cpil'] = True
f['\xa9cmt'] = FIELDS['comment']
f['----:com.apple.iTunes:MOOD'] = [MP4FreeForm(b'Calm')]
f['----:com.apple.iTunes:MusicBrainz Artist Id'] = [MP4FreeForm(MB_ARTIST.encode())]
f['----:com.apple.iTunes:MusicBrainz Album Id'] = [MP4FreeForm(MB_ALBUM.encode())]
f['----:com.apple.iTunes:MusicBrainz Track Id'] = [MP4FreeForm(MB_TRACK.encode())]
for key, value in [('replaygain_track_gain', '-6.02 dB'), ('replaygain_track_peak', '0.500000'),
                   ('replaygain_album_gain', '-4.50 dB'), ('replaygain_album_peak', '0.750000')]:
    f['----:com.apple.iTunes:' + key] = [MP4FreeForm(value.encode())]
f['covr'] = [MP4Cover(b'not a picture', imageformat=0x1b), MP4Cover(COVER, imageformat=MP4Cover.FORMAT_PNG)]
f.save()
made['full.m4a'] = 'mp4'

path = tone('full.wma', '-c:a', 'wmav2')
f = ASF(path)
f['Title'] = FIELDS['title']
# One text: the content description holds a single author.
f['Author'] = ' / '.join(FIELDS['artist'])
f['WM/AlbumArtist'] = FIELDS['albumartist']
f['WM/AlbumTitle'] = FIELDS['album']
f['WM/Genre'] = FIELDS['genre']
f['WM/TrackNumber'] = 3
f['WM/PartOfSet'] = '2'
f['WM/Year'] = '2001'
f['Description'] = FIELDS['comment']
f['WM/Mood'] = FIELDS['mood']
f['MusicBrainz/Artist Id'] = MB_ARTIST
f['MusicBrainz/Album Id'] = MB_ALBUM
f['MusicBrainz/Track Id'] = MB_TRACK
f['replaygain_track_gain'] = '-6.02 dB'
f['replaygain_track_peak'] = '0.500000'
f['replaygain_album_gain'] = '-4.50 dB'
f['replaygain_album_peak'] = '0.750000'
pic = b'\x03' + struct.pack('<I', len(COVER)) + 'image/png\0'.encode('utf-16-le') + '\0'.encode('utf-16-le') + COVER
f['WM/Picture'] = [ASFByteArrayAttribute(pic)]
f.save()
made['full.wma'] = 'asf'

# A four-channel tracker module whose title is its first 20 bytes.
mod = bytearray(1084)
mod[0:20] = b'Module Title'.ljust(20, b'\0')
mod[950] = 1
mod[1080:1084] = b'M.K.'
mod += bytes(1024)
open(os.path.join(out, 'tracker.mod'), 'wb').write(bytes(mod))

# What mutagen reads back, the oracle.
oracle = {}
for name, kind in made.items():
    f = mutagen.File(os.path.join(out, name))
    entry = {'duration': f.info.length}
    tags = f.tags
    if kind == 'id3':
        entry.update(title=str(tags['TIT2']), artist=list(tags['TPE1'].text), album=str(tags['TALB']),
                     albumartist=str(tags['TPE2']), genre=str(tags['TCON']),
                     track=int(str(tags['TRCK']).split('/')[0]), disc=int(str(tags['TPOS']).split('/')[0]),
                     year=int(str(tags['TDRC'])[:4]), comment=tags.getall('COMM')[0].text[0],
                     mood=str(tags['TMOO']), lyrics=tags.getall('USLT')[0].text,
                     mbartist=tags['TXXX:MusicBrainz Artist Id'].text[0],
                     mbalbum=tags['TXXX:MusicBrainz Album Id'].text[0],
                     mbtrack=tags['UFID:http://musicbrainz.org'].data.decode(),
                     gain=tags['TXXX:REPLAYGAIN_TRACK_GAIN'].text[0],
                     again=tags['TXXX:REPLAYGAIN_ALBUM_GAIN'].text[0],
                     compilation=str(tags['TCMP']) == '1', art='cover.png')
    elif kind in ('xiph', 'ape'):
        def one(key):
            return str(tags[key][0]) if kind == 'xiph' else str(tags[key])
        artists = list(tags['ARTIST']) if kind == 'xiph' else str(tags['Artist']).split('\0')
        entry.update(title=one('TITLE'), artist=artists, album=one('ALBUM'),
                     albumartist=one('ALBUMARTIST' if kind == 'xiph' else 'Album Artist'),
                     genre=one('GENRE'), track=int(one('TRACKNUMBER' if kind == 'xiph' else 'Track')),
                     disc=int(one('DISCNUMBER' if kind == 'xiph' else 'Disc')),
                     year=int(one('DATE' if kind == 'xiph' else 'Year')[:4]), comment=one('COMMENT'),
                     mood=one('MOOD'), lyrics=one('LYRICS'), mbartist=one('MUSICBRAINZ_ARTISTID'),
                     mbalbum=one('MUSICBRAINZ_ALBUMID'), mbtrack=one('MUSICBRAINZ_TRACKID'),
                     gain=one('REPLAYGAIN_TRACK_GAIN'), again=one('REPLAYGAIN_ALBUM_GAIN'),
                     compilation=one('COMPILATION') == '1', art='cover.png' if kind == 'xiph' else '')
    elif kind == 'mp4':
        entry.update(title=tags['\xa9nam'][0], artist=list(tags['\xa9ART']), album=tags['\xa9alb'][0],
                     albumartist=tags['aART'][0], genre=tags['\xa9gen'][0], track=tags['trkn'][0][0],
                     disc=tags['disk'][0][0], year=int(tags['\xa9day'][0]), comment=tags['\xa9cmt'][0],
                     mood=bytes(tags['----:com.apple.iTunes:MOOD'][0]).decode(), lyrics='',
                     mbartist=bytes(tags['----:com.apple.iTunes:MusicBrainz Artist Id'][0]).decode(),
                     mbalbum=bytes(tags['----:com.apple.iTunes:MusicBrainz Album Id'][0]).decode(),
                     mbtrack=bytes(tags['----:com.apple.iTunes:MusicBrainz Track Id'][0]).decode(),
                     gain=bytes(tags['----:com.apple.iTunes:replaygain_track_gain'][0]).decode(),
                     again=bytes(tags['----:com.apple.iTunes:replaygain_album_gain'][0]).decode(),
                     compilation=bool(tags['cpil']), art='cover.png')
    elif kind == 'asf':
        def one(key):
            return str(tags[key][0])
        entry.update(title=one('Title'), artist=[str(a) for a in tags['Author']],
                     album=one('WM/AlbumTitle'), albumartist=one('WM/AlbumArtist'),
                     genre=one('WM/Genre'), track=int(one('WM/TrackNumber')),
                     disc=int(one('WM/PartOfSet')), year=int(one('WM/Year')),
                     comment=one('Description'), mood=one('WM/Mood'), lyrics='',
                     mbartist=one('MusicBrainz/Artist Id'), mbalbum=one('MusicBrainz/Album Id'),
                     mbtrack=one('MusicBrainz/Track Id'), gain=one('replaygain_track_gain'),
                     again=one('replaygain_album_gain'), compilation=False, art='cover.png')
    oracle[name] = entry
print(json.dumps(oracle, sort_keys=True))
