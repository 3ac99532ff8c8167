# Writes a short MPEG audio file at the path given and tags it with ID3v2.3 frames in three
# text encodings: artist "AC/DC" (UTF-16), album "Back in Black" (UTF-8), title "Hells Bells"
# (Latin-1), track 3 of 10. Exits with 77 when python3-mutagen is not installed.
import sys

try:
    from mutagen.id3 import ID3, TALB, TIT2, TPE1, TRCK
except ImportError:
    sys.exit(77)

with open(sys.argv[1], 'wb') as f:
    f.write(b'\xff\xfb\x90\x00' + bytes(600))
tags = ID3()
tags.add(TPE1(encoding=1, text=['AC/DC']))
tags.add(TALB(encoding=3, text=['Back in Black']))
tags.add(TIT2(encoding=0, text=['Hells Bells']))
tags.add(TRCK(encoding=0, text=['3/10']))
tags.save(sys.argv[1], v2_version=3)
