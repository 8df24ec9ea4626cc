\ this line is wrong
never = 1
