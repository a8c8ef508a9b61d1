[playlist]
File2000000000=a.mp3
