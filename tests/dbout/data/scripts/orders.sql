-- the orders table; it's made afresh
DROP TABLE IF EXISTS orders;
/* columns: number, customer; date */
CREATE TABLE orders (NO NUMERIC(8, 0), CUSTOMER CHAR(40), ORDERED DATE, NOTE MEMO);
BEGIN;
INSERT INTO orders VALUES (1, 'O''Brien; Ltd', '2024-02-29', 'first -- not a comment');
INSERT INTO [orders] (NO, "CUSTOMER") VALUES (2, LEFT('Müller & Söhne', 6));
SAVEPOINT s; DELETE FROM orders WHERE NO = 2; ROLLBACK TO s;
COMMIT;
SELECT RIGHT(CUSTOMER, 3), DTOS(ORDERED) FROM orders WHERE NOTE IS NOT NULL
