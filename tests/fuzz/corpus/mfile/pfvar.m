function y = pfvar
y = 99;
