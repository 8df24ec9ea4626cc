% calls the other script
scecho
sc = sb * 2
