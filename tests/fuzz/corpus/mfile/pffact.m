function f = pffact(n)
if n <= 1
  f = 1;
  return
end
f = n * pffact(n - 1);
