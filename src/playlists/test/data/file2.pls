[playlist]
Title2=Second
File2=b.mp3
