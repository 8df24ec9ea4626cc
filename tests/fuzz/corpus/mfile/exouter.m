function r = exouter(x)
r = exmiddle(x) + 1;
