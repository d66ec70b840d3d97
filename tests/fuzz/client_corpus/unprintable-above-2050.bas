
NEW
““““““““““““““““““““““““““““““““““““
1 REM 

2050 REM BEGIN CLIENT SECTION

2060 EXEC 14252
2070 PRINT "HI";a$:DATA 1,2:REM x
RUN
