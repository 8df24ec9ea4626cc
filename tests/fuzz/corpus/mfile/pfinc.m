function y = pfinc(y)
y = y + 1;
