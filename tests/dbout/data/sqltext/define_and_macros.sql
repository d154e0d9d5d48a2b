DEFINE tab = orders who="A B"
-- a comment; with &notme
select * from &&tab where NAME = '&&who' and ID > &low and ID < &LOW + &high;
update [odd;name] set "x;y" = 'p;q' /* ; &c */ where `z` = &&undefined;
