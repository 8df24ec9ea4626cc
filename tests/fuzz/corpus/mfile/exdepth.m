function y = exdepth(n, limit)
if n < limit, y = exdepth(n + 1, limit); else, y = n; end
