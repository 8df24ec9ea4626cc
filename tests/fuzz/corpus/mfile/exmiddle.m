function r = exmiddle(x)
for k = 1:2
  r = exinner(x);
end
