(parent tom bob)
(parent bob ann)
(male tom)
(male bob)
