[playlist]
File0=a.mp3
