function r = exinner(x)
r = x ./ 0;
