function exspin
while 1, end
