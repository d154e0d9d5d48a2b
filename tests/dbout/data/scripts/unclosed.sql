CREATE TABLE "a""b" (X CHAR(1)); /* never closed ;
INSERT INTO t VALUES ('also never closed;
