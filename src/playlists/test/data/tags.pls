
  [PlayList]  
NumberOfEntries=3
Title1=Before
File1=one.mp3
File2=http://example.com/two.ogg
Length2=33
PlaylistName=Named
  file3=tags.pls
Title4=orphan
noequals
