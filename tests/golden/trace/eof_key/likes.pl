(likes mary wine)
