DEFINE a=1
  ""DEFINE	b="open
select &&a, &&b, &&&c, a&b&&c, /* never closed ; &m