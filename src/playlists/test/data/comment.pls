; comment
[playlist]
File1=a.mp3
