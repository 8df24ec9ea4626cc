q = 42;
disp('login ran')
